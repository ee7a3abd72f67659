#pragma once

#include <QString>

#include <array>

class Preferences;

// What a drop of files without Ctrl or Shift does, under "plainDrop":
// "volume" (move within one volume, copy across volumes; also when nothing
// or something unknown is stored), "copy", or "ask" (a menu at the drop).
namespace DropSetting {
enum class Choice { byVolume, copy, ask };

struct Entry {
    Choice choice;
    QString stored;
    QString title;
};
inline const QString key = QStringLiteral("plainDrop");
// In the settings window's order.
const std::array<Entry, 3>& entries();

Choice choice(const Preferences& preferences);
// Stores the choice and posts settingsChanged.
void set(Choice choice, Preferences& preferences);
} // namespace DropSetting
