#pragma once

#include "sync/SyncEntry.h"

#include <QByteArray>
#include <QList>

#include <optional>

// What a synchronization does with one differing item.
enum class SyncAction { none, copyRight, copyLeft, deleteLeft, deleteRight };

// One difference between the two trees, and what is to be done about it.
struct SyncRow {
    enum class Difference {
        leftOnly,
        rightOnly,
        leftNewer,
        rightNewer,
        // Not equal, yet neither is newer: sizes or contents differ at the
        // same time, or two links point elsewhere.
        differs,
        // A file on one side, a folder or a link on the other: left alone
        // unless the user picks a side.
        kindDiffers,
    };

    QByteArray path;
    std::optional<SyncEntry> left;
    std::optional<SyncEntry> right;
    Difference difference = Difference::differs;
    SyncAction action = SyncAction::none;

    // Whether `action` can be carried out on this row: a copy needs its
    // source, a delete its item.
    bool allows(SyncAction action) const;
};

using SyncRows = QList<SyncRow>;
