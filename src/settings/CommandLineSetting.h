#pragma once

#include <QString>
#include <QStringList>

class Preferences;

// Whether the command line shows under the panels ("commandLine", off when
// nothing or no boolean is stored), and the commands run from it
// ("commandLine.history", oldest first).
namespace CommandLineSetting {
inline const QString key = QStringLiteral("commandLine");
inline const QString historyKey = QStringLiteral("commandLine.history");
// What the history keeps at most: the newest commands, and none longer
// than a line a person types.
constexpr int historySize = 200;
constexpr int longestKept = 4096;

bool isShown(const Preferences& preferences);
// Stores the choice and posts settingsChanged.
void setShown(bool shown, Preferences& preferences);

QStringList history(const Preferences& preferences);
// Adds `command` as the newest entry; an earlier copy of it goes, and the
// oldest entries beyond historySize. A command that begins with a space is
// not kept (as shells skip it with ignorespace), nor one longer than
// longestKept.
void remember(const QString& command, Preferences& preferences);
} // namespace CommandLineSetting
