#pragma once

#include "window/CommandEntry.h"

#include <QString>

namespace ShortcutText {
// The text shown next to an entry: the modifier symbols in the fixed order
// ⌃ ⌥ ⇧ ⌘, then the key (⇥ ↩ ↑ ↓ ← →, F1…F35, or the character in upper
// case). Empty for an entry without a key.
QString text(const CommandEntry& entry);

} // namespace ShortcutText
