#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringView>

// A file name seen as characters. A name that is valid UTF-8 is decoded; any
// other name is taken byte by byte (each byte one character, U+0000..U+00FF),
// so that the parts a rename does not touch go back as the very same bytes.
class NameText {
public:
    explicit NameText(const QByteArray& bytes);

    bool isUtf8() const { return m_utf8; }
    // The characters; for UTF-8 names these are code points, not UTF-16 units,
    // so characters(0, 1) of "é" is the whole "é".
    qsizetype length() const { return m_points.size(); }
    const QString& text() const { return m_text; }
    // The bytes of characters [from, from + count), clamped to the name.
    QByteArray characters(qsizetype from, qsizetype count) const;
    // The bytes of a part of text() (as returned by a match on it).
    QByteArray bytesOf(QStringView part) const;

private:
    QByteArray m_bytes;
    bool m_utf8 = true;
    QString m_text;
    QList<uint> m_points;
};
