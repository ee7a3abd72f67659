#include "platform/ui/IconTheme.h"

#include <QDir>
#include <QIcon>
#include <QStandardPaths>

namespace IconTheme {

bool desktopSetsTheme() {
    const QString name = QIcon::themeName();
    return !name.isEmpty() && name != QLatin1String("hicolor");
}

void useFallbackWhenUnset() {
    if (desktopSetsTheme())
        return;
    // The freedesktop icon folders (~/.icons, then each data folder's
    // "icons"), which platforms without a desktop theme (offscreen, some
    // Wayland sessions) leave out of Qt's search path.
    QStringList paths = QIcon::themeSearchPaths();
    QStringList folders{QDir::homePath() + QStringLiteral("/.icons")};
    folders << QStandardPaths::locateAll(QStandardPaths::GenericDataLocation,
                                         QStringLiteral("icons"), QStandardPaths::LocateDirectory);
    for (const QString& folder : folders) {
        if (!paths.contains(folder) && QDir(folder).exists())
            paths << folder;
    }
    if (paths != QIcon::themeSearchPaths())
        QIcon::setThemeSearchPaths(paths);
    QIcon::setFallbackThemeName(packagedTheme);
    // Qt looks in the fallback only as the parent of a named theme; hicolor,
    // the base theme every theme inherits, is the one such desktops imply.
    // Naming a theme also drops what Qt looked up before.
    QIcon::setThemeName(QStringLiteral("hicolor"));
}
} // namespace IconTheme
