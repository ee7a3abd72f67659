/*
 * Turns a file name's bytes into characters, and chosen characters back into bytes.
 */
#include "rename/NameText.h"

#include <QStringDecoder>

NameText::NameText(const QByteArray& bytes)
    : m_bytes(bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = decoder.decode(bytes);
    // Encoding back must give identical bytes; otherwise the name is read as Latin-1.
    m_utf8 = !decoder.hasError() && decoded.toUtf8() == bytes;
    m_text = m_utf8 ? decoded : QString::fromLatin1(bytes);
    m_points = m_text.toUcs4();
}

QByteArray NameText::characters(qsizetype from, qsizetype count) const {
    from = qBound<qsizetype>(0, from, length());
    // Relies on `from` being clamped already, so the upper bound cannot be negative.
    count = qBound<qsizetype>(0, count, length() - from);
    if (!m_utf8)
        return m_bytes.mid(from, count);
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(m_points.constData()) + from, count)
        .toUtf8();
}

QByteArray NameText::bytesOf(QStringView part) const {
    return m_utf8 ? part.toUtf8() : part.toLatin1();
}
