#include "preview/TextEncoding.h"

#include <QStringDecoder>

namespace {
QStringConverter::Encoding converterOf(TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::utf8:
        return QStringConverter::Utf8;
    case TextEncoding::utf16le:
        return QStringConverter::Utf16LE;
    case TextEncoding::utf16be:
        return QStringConverter::Utf16BE;
    case TextEncoding::latin1:
        break;
    }
    return QStringConverter::Latin1;
}
} // namespace

namespace TextEncodings {

DetectedEncoding detect(const QByteArray& head) {
    if (head.startsWith("\xEF\xBB\xBF"))
        return {TextEncoding::utf8, 3};
    if (head.startsWith("\xFF\xFE"))
        return {TextEncoding::utf16le, 2};
    if (head.startsWith("\xFE\xFF"))
        return {TextEncoding::utf16be, 2};
    // A stateful decoder keeps an incomplete sequence at the end pending
    // instead of flagging it, so a block boundary inside a character is no
    // error; only a sequence that can never be UTF-8 is.
    QStringDecoder decoder(QStringConverter::Utf8);
    const QString text = decoder.decode(head);
    return {decoder.hasError() ? TextEncoding::latin1 : TextEncoding::utf8, 0};
}

QString decode(const QByteArray& bytes, TextEncoding encoding) {
    QStringDecoder decoder(converterOf(encoding), QStringConverter::Flag::Stateless);
    return decoder.decode(bytes);
}

int unitSize(TextEncoding encoding) {
    return encoding == TextEncoding::utf16le || encoding == TextEncoding::utf16be ? 2 : 1;
}

QString name(TextEncoding encoding) {
    switch (encoding) {
    case TextEncoding::utf8:
        return QStringLiteral("UTF-8");
    case TextEncoding::utf16le:
        return QStringLiteral("UTF-16 LE");
    case TextEncoding::utf16be:
        return QStringLiteral("UTF-16 BE");
    case TextEncoding::latin1:
        break;
    }
    return QStringLiteral("Latin-1");
}
} // namespace TextEncodings
