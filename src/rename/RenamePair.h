#pragma once

#include <QByteArray>

// One old name and the new name it is to get, both in the same folder.
struct RenamePair {
    QByteArray from;
    QByteArray to;
    bool operator==(const RenamePair&) const = default;
};
