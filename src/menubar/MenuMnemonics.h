#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

// The mnemonic letters of menu titles and items. Positions count
// user-perceived characters (grapheme clusters), not UTF-16 units, so an
// accented letter written as two code points is one position.
namespace MenuMnemonics {
// The title as user-perceived characters.
QStringList characters(const QString& title);

// One position (or none) per title. The titles share one set of used
// letters and take their letters in order: each takes the first candidate
// whose lower-cased character is still free. Candidates: the first
// character when it is a letter; then every later letter that starts a word
// (its preceding character is not a letter); then every letter or digit
// from the start.
QList<std::optional<int>> mnemonics(const QStringList& titles);

// The lower-cased character at `position`; empty for none or out of range.
QString letter(const QString& title, std::optional<int> position);

// The UTF-16 start and length of the character at `position`, for drawing
// its underline; none for none or out of range.
struct Span {
    int start = 0;
    int length = 0;
};
std::optional<Span> span(const QString& title, std::optional<int> position);
} // namespace MenuMnemonics
