#pragma once

#include <QByteArray>
#include <QString>

// The encodings the viewer tells apart. A byte-order mark decides UTF-16;
// without one, bytes that decode as UTF-8 are UTF-8 and anything else is
// read as Latin-1, which every byte sequence is.
enum class TextEncoding { utf8, utf16le, utf16be, latin1 };

struct DetectedEncoding {
    TextEncoding encoding = TextEncoding::utf8;
    int bomLength = 0; // bytes of the byte-order mark at the start of the file
};

namespace TextEncodings {
// `head`: the first bytes of the file; a multi-byte sequence cut off at its
// end does not count against UTF-8.
DetectedEncoding detect(const QByteArray& head);
// Decodes one block; a sequence cut at either end decodes to replacement
// characters rather than failing.
QString decode(const QByteArray& bytes, TextEncoding encoding);
// Bytes per code unit: 2 for UTF-16, else 1.
int unitSize(TextEncoding encoding);
QString name(TextEncoding encoding);
} // namespace TextEncodings
