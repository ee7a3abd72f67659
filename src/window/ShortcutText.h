#pragma once

#include "window/CommandEntry.h"

#include <QString>

namespace ShortcutText {
// The text shown next to an entry, as Qt writes key sequences on Linux:
// the modifiers in the order Ctrl+ Alt+ Shift+, then the key (Tab, Return,
// Up, Down, Left, Right, F1…F35, or the character in upper case), e.g.
// "Ctrl+Shift+Tab". Empty for an entry without a key.
QString text(const CommandEntry& entry);

} // namespace ShortcutText
