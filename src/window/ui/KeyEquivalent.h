#pragma once

#include "window/CommandEntry.h"

#include <QKeySequence>

namespace KeyEquivalent {
// The key that fires the entry on this keyboard: Command and Control both map
// to Ctrl, Option to Alt. Shifted punctuation needs nothing more: Qt matches
// the key a layout produces with Shift (Ctrl+Shift+. arrives as Ctrl+">")
// against the unshifted key too. Empty for an entry without a key.
QKeySequence keySequence(const CommandEntry& entry);
} // namespace KeyEquivalent
