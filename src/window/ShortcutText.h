#pragma once

#include "window/CommandEntry.h"

#include <QKeySequence>
#include <QList>
#include <QString>

namespace ShortcutText {
// The text shown next to an entry: the modifier symbols in the fixed order
// ⌃ ⌥ ⇧ ⌘, then the key (⇥ ↩ ↑ ↓ ← →, F1…F35, or the character in upper
// case). Empty for an entry without a key.
QString text(const CommandEntry& entry);

// The keys that fire the entry on this keyboard: Command and Control both map
// to Ctrl, Option to Alt. The first sequence is the entry's own; further ones
// cover punctuation that the keyboard reports shifted (Shift+. arrives as
// ">", "+" as Shift+=). Empty for an entry without a key.
QList<QKeySequence> keySequences(const CommandEntry& entry);
} // namespace ShortcutText
