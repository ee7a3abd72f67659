/*
 * Translates between the drop choice and its stored text through one table, which both reading and
 * writing search.
 */
#include "settings/DropSetting.h"

#include "settings/Notifier.h"
#include "settings/Preferences.h"

#include <QVariant>

const std::array<DropSetting::Entry, 3>& DropSetting::entries() {
    static const std::array<Entry, 3> table{{
        {Choice::byVolume, QStringLiteral("volume"),
         QStringLiteral("Move on the same volume, copy to another")},
        {Choice::copy, QStringLiteral("copy"), QStringLiteral("Always copy")},
        {Choice::ask, QStringLiteral("ask"), QStringLiteral("Ask with a menu")},
    }};
    return table;
}

DropSetting::Choice DropSetting::choice(const Preferences& preferences) {
    const QString stored = preferences.value(key).toString();
    for (const Entry& entry : entries())
        if (entry.stored == stored)
            return entry.choice;
    // With nothing stored the text is empty and matches no entry, so it ends here like an unknown
    // word.
    return Choice::byVolume;
}

void DropSetting::set(Choice choice, Preferences& preferences) {
    for (const Entry& entry : entries())
        if (entry.choice == choice)
            preferences.setValue(key, entry.stored);
    Q_EMIT Notifier::shared().settingsChanged();
}
