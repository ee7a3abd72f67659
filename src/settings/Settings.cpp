/*
 * Describes the on/off options in one table and reads or writes any of them through its entry. An
 * entry's key names the stored value, and its fallback stands in when no boolean is found. Nothing
 * is cached, so a reader sees a change as soon as set() has stored it.
 */
#include "settings/Settings.h"

#include "settings/Notifier.h"
#include "settings/Preferences.h"

#include <QVariant>

// The order must match the Index enum, as option() uses the enum value as a position: confirmTrash
// is 3 and has to be the fourth entry. An option put elsewhere in only one of the two would switch
// another one.
const std::array<Settings::Option, 6>& Settings::options() {
    static const std::array<Option, 6> table{{
        {QStringLiteral("showHidden"), QStringLiteral("Show hidden files"),
         QStringLiteral("Files and folders whose name starts with a dot, and items listed in a "
                        "folder's .hidden file."),
         false},
        {QStringLiteral("windowMenu"), QStringLiteral("Show Windows-style menu bar in the window"),
         QStringLiteral(
             "Files, Mark, Commands, Net, Show and Configuration menus above the panels."),
         true},
        {QStringLiteral("functionBar"), QStringLiteral("Show function key buttons"),
         QStringLiteral("The F3\u2013F8 button row at the bottom of the window."), true},
        {QStringLiteral("confirmTrash"), QStringLiteral("Ask before moving to the Trash"),
         QStringLiteral("Permanent delete always asks."), true},
        {QStringLiteral("spaceAdvances"),
         QStringLiteral("Space moves the cursor down after marking"),
         QStringLiteral("Off: the cursor stays on the item."), true},
        {QStringLiteral("imageGallery"),
         QStringLiteral("Image gallery in the viewer (experimental)"),
         QStringLiteral("F3 on an image pages through every image in the folder, or the marked "
                        "ones: \u2190 \u2192 , N P and Page Up / Down; the cursor follows. Also "
                        "inside archives."),
         false},
    }};
    return table;
}

bool Settings::isOn(const Option& option, const Preferences& preferences) {
    const QVariant stored = preferences.value(option.key);
    // INI files keep no types: a boolean written by us reads back as the text
    // "true" or "false". Anything else is not a boolean and gives the fallback.
    if (stored.typeId() == QMetaType::Bool)
        return stored.toBool();
    // Compared by hand, because QVariant::toBool() would take a text such as "yes" for true. Here
    // "yes" gives the fallback.
    if (stored.typeId() == QMetaType::QString) {
        const QString text = stored.toString();
        if (text == QLatin1String("true"))
            return true;
        if (text == QLatin1String("false"))
            return false;
    }
    return option.fallback;
}

void Settings::set(const Option& option, bool on, Preferences& preferences) {
    preferences.setValue(option.key, on);
    // Posted even when the value stored is the same as before.
    Q_EMIT Notifier::shared().settingsChanged();
}
