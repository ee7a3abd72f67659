#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// Fills one mask ("[N]_[C]", "[N1-3][Y]") for one item. The text of the mask
// becomes UTF-8; what a field inserts keeps the item's bytes as they are.
namespace RenameMask {
struct Fields {
    QByteArray name;      // the name without its extension
    QByteArray extension; // without the dot
    QByteArray counter;   // already formatted
    std::optional<QDateTime> modified;
};

// "[N]" "[E]" the name and the extension; "[N2]" one character, "[N2-4]" a
// range, "[N2-]" from one to the end (1-based, characters of a UTF-8 name,
// bytes of any other), the same for "[E…]"; "[C]" the counter; "[Y]" "[M]"
// "[D]" the modification date in local time (empty when unknown). Anything
// else, brackets included, is copied.
QByteArray fill(const QString& mask, const Fields& fields);
} // namespace RenameMask
