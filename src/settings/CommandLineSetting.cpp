/*
 * Keeps the command line's visibility and history in the preferences store. remember() starts from
 * the cleaned list of history() and writes it back whole.
 */
#include "settings/CommandLineSetting.h"

#include "settings/Notifier.h"
#include "settings/Preferences.h"

#include <QVariant>

namespace CommandLineSetting {

bool isShown(const Preferences& preferences) {
    const QVariant stored = preferences.value(key);
    // A boolean and the text an INI file gives back for it both become "true" here.
    const QString text = stored.toString();
    return text == QLatin1String("true");
}

void setShown(bool shown, Preferences& preferences) {
    preferences.setValue(key, shown);
    Q_EMIT Notifier::shared().settingsChanged();
}

QStringList history(const Preferences& preferences) {
    QStringList entries = preferences.value(historyKey).toStringList();
    entries.removeAll(QString());
    if (entries.size() > historySize)
        entries = entries.mid(entries.size() - historySize);
    return entries;
}

void remember(const QString& command, Preferences& preferences) {
    if (command.trimmed().isEmpty() || command.startsWith(QLatin1Char(' ')) ||
        command.size() > longestKept)
        return;
    QStringList entries = history(preferences);
    // Removed before it is appended, so a repeated command moves to the end. With 200 others kept,
    // the list grows to 201 and mid(1) drops the oldest.
    entries.removeAll(command);
    entries << command;
    if (entries.size() > historySize)
        entries = entries.mid(entries.size() - historySize);
    preferences.setValue(historyKey, entries);
    preferences.sync();
}

} // namespace CommandLineSetting
