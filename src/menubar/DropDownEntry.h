#pragma once

#include "window/CommandEntry.h"

#include <QString>

#include <optional>

// One row of an open drop-down: the command entry and what was read about
// it when the menu opened. Separators are rows too (never enabled, no
// mnemonic).
struct DropDownEntry {
    CommandEntry item;
    std::optional<int> mnemonic; // position in item.title
    QString shortcut;            // empty for an entry without a key
    bool enabled = false;
    bool checked = false;
};
