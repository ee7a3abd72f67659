#include "window/CommandRoutes.h"

#include <QHash>

namespace {
CommandRoute writingTheFolder(bool onServer = false) {
    CommandRoute route;
    route.writesFolder = true;
    route.onServer = onServer;
    return route;
}

// Into the other panel's folder (copy, pack, unpack), or out of this one
// and into the other (move).
CommandRoute towardsTheOther(const QString& verb, bool writesFolder = false,
                             bool onServer = false) {
    CommandRoute route;
    route.onServer = onServer;
    route.writesFolder = writesFolder;
    route.usesOther = true;
    route.writesOther = true;
    route.serverRefusal = CommandRoute::localFoldersOnly(verb);
    return route;
}

QHash<QString, CommandRoute> makeTable() {
    CommandRoute find;
    find.usesOther = true;
    find.serverRefusal = CommandRoute::localFoldersOnly(QStringLiteral("Find"));
    // Both panels' folders are read, wherever they are.
    CommandRoute compare;
    compare.usesOther = true;
    compare.onServer = true;
    CommandRoute compareContents;
    compareContents.usesOther = true;
    compareContents.serverRefusal =
        CommandRoute::localFoldersOnly(QStringLiteral("Compare by Content"));
    // Either folder may be written, one of them on a server.
    CommandRoute synchronize = towardsTheOther(QStringLiteral("Synchronize"), true, true);
    // A link is made in the other panel's folder and leads to a local item.
    CommandRoute link;
    link.usesOther = true;
    link.writesOther = true;
    Alert linkRefusal;
    linkRefusal.message = QStringLiteral("Links are made between local folders");
    linkRefusal.informativeText =
        QStringLiteral("Both panels must show local folders to create a link.");
    link.serverRefusal = linkRefusal;
    // These run a local program on the folder, or ask the desktop about it.
    const CommandRoute desktop;
    return {
        {QStringLiteral("copyFiles"), towardsTheOther(QStringLiteral("Copy"), false, true)},
        {QStringLiteral("moveFiles"), towardsTheOther(QStringLiteral("Move"), true, true)},
        {QStringLiteral("renameFile"), writingTheFolder(true)},
        {QStringLiteral("multiRename"), writingTheFolder()},
        {QStringLiteral("createLink"), link},
        {QStringLiteral("createChecksums"), writingTheFolder()},
        // Only reads: an archive's unpacked copy can be verified too.
        {QStringLiteral("verifyChecksums"), desktop},
        {QStringLiteral("showProperties"), writingTheFolder()},
        {QStringLiteral("newFolder"), writingTheFolder(true)},
        {QStringLiteral("trashFiles"), writingTheFolder(true)},
        {QStringLiteral("deleteFiles"), writingTheFolder(true)},
        {QStringLiteral("pasteAndMove"), CommandRoutes::paste()},
        {QStringLiteral("packFiles"), towardsTheOther(QStringLiteral("Pack"))},
        {QStringLiteral("unpackFiles"), towardsTheOther(QStringLiteral("Unpack"))},
        {QStringLiteral("findFiles"), find},
        {QStringLiteral("revealInFinder"), desktop},
        {QStringLiteral("openWith"), desktop},
        {QStringLiteral("openTerminal"), desktop},
        {QStringLiteral("calculateFolderSizes"), desktop},
        {QStringLiteral("comparePanels"), compare},
        {QStringLiteral("comparePanelsByContent"), compareContents},
        {QStringLiteral("synchronizeFolders"), synchronize},
    };
}
} // namespace

namespace CommandRoutes {

std::optional<CommandRoute> of(const QString& command) {
    static const QHash<QString, CommandRoute> table = makeTable();
    const auto found = table.constFind(command);
    if (found == table.constEnd())
        return std::nullopt;
    return *found;
}

CommandRoute paste() {
    CommandRoute route = writingTheFolder();
    Alert refusal;
    refusal.message = QStringLiteral("Paste works on local folders");
    refusal.informativeText = QStringLiteral("Use F5 to upload to a server.");
    route.serverRefusal = refusal;
    return route;
}
} // namespace CommandRoutes
