#include "window/CommandRules.h"

#include <QStringList>

namespace CommandRules {

bool isEnabled(const QString& command, const ActivePanel& active) {
    static const QStringList localOnly{QStringLiteral("revealInFinder"),
                                       QStringLiteral("openTerminal"),
                                       QStringLiteral("packFiles"),
                                       QStringLiteral("unpackFiles"),
                                       QStringLiteral("calculateFolderSizes"),
                                       QStringLiteral("findFiles"),
                                       QStringLiteral("copyFiles"),
                                       QStringLiteral("moveFiles"),
                                       QStringLiteral("renameFile"),
                                       QStringLiteral("newFolder"),
                                       QStringLiteral("trashFiles"),
                                       QStringLiteral("deleteFiles"),
                                       QStringLiteral("pasteAndMove")};
    if (command.isEmpty())
        return true;
    if (command == QLatin1String("disconnect"))
        return !active.isLocal || active.onEjectableVolume();
    if (localOnly.contains(command))
        return active.isLocal;
    return true;
}
} // namespace CommandRules
