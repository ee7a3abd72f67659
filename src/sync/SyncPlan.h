#pragma once

#include "sync/SyncRow.h"

#include <QString>

// How the actions of a comparison are chosen, and what they add up to.
namespace SyncPlan {
enum class Mode {
    // The newer item goes to the other side; items on one side only are
    // copied to the other; nothing is deleted.
    updateBoth,
    // The right side becomes the left: what differs is copied over, and
    // what the right has extra is deleted, empty folders included.
    mirrorRight,
    // The same from right to left.
    mirrorLeft,
};

// The action `mode` gives a row. Rows that differ without a newer side and
// rows whose kinds differ get none in update mode; a mirror copies what
// differs over from its source, but never replaces a folder by a file or a
// file by a folder on its own.
SyncAction defaultAction(const SyncRow& row, Mode mode);
// Gives every row the action of `mode`.
void apply(SyncRows& rows, Mode mode);

struct Summary {
    int copiesRight = 0;
    int copiesLeft = 0;
    int deletesLeft = 0;
    int deletesRight = 0;
    qint64 bytesRight = 0; // copied to the right
    qint64 bytesLeft = 0;  // copied to the left
    int unchanged = 0;     // differences left alone

    bool isEmpty() const { return copiesRight + copiesLeft + deletesLeft + deletesRight == 0; }
    friend bool operator==(const Summary&, const Summary&) = default;
};
Summary summarize(const SyncRows& rows);
// "Copy 3 items (1.2 MB) to the right, ..." for the preview.
QString describe(const Summary& summary);
} // namespace SyncPlan
