#pragma once

#include <QByteArray>
#include <QString>

// The hex view's lines: 16 bytes each, as offset, hex pairs and the bytes
// that are printable ASCII ("." for the rest), for example
// "00000010  68 65 6c 6c 6f 0a                                 hello.".
namespace HexFormat {
constexpr int bytesPerLine = 16;
// `offset`: where `bytes` start in the file; a multiple of bytesPerLine.
QString lines(const QByteArray& bytes, qint64 offset);
} // namespace HexFormat
