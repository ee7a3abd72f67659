#pragma once

#include "window/CommandEntry.h"

#include <QKeySequence>

namespace KeyEquivalent {
// The key that fires the entry on this keyboard: Command and Control both map
// to Ctrl, Option to Alt. Shifted punctuation needs nothing more: Qt matches
// the key a layout produces with Shift (Ctrl+Shift+. arrives as Ctrl+">")
// against the unshifted key too. Empty for an entry without a key.
QKeySequence keySequence(const CommandEntry& entry);
// Every key that fires the entry: keySequence() first (what menus show),
// then the entry's Linux keys.
QList<QKeySequence> keySequences(const CommandEntry& entry);
} // namespace KeyEquivalent
