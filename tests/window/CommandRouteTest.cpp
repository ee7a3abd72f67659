/*
 * Checks the routes of commands as plain data, with no window, panel or server behind them. A
 * command's name is looked up in CommandRoutes, and the resulting route is then asked three
 * things: which place handles a run, what is said when that place refuses it, and where the
 * command is offered at all. The last answer is also compared with CommandRules, so a change to a
 * route's server branch must keep both in step.
 */
#include "window/CommandRoute.h"
#include "QtPrint.h"
#include "window/CommandRoutes.h"
#include "window/CommandRules.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {
// Short names let the tables below read as rows of places.
constexpr CommandPlace local = CommandPlace::local;
constexpr CommandPlace archive = CommandPlace::archive;
constexpr CommandPlace server = CommandPlace::server;

// Gives failures a readable word, since the enum has no printer here. A value outside the three
// cases leaves the switch and comes back as "?".
const char* nameOf(CommandPlace place) {
    switch (place) {
    case CommandPlace::local:
        return "local";
    case CommandPlace::archive:
        return "archive";
    case CommandPlace::server:
        return "server";
    }
    return "?";
}

// An unknown name is reported but does not stop the test: ASSERT needs a void function, so EXPECT
// is used and a default route is returned in place of the missing one. Further failures for the
// same command may then only be consequences of the first.
CommandRoute routeOf(const char* command) {
    const std::optional<CommandRoute> route = CommandRoutes::of(QString::fromUtf8(command));
    EXPECT_TRUE(route) << command;
    return route.value_or(CommandRoute());
}

// OfferingFollowsTheServerBranch walks this list, so a newly routed command is covered there only
// once its name is added.
const char* const routed[] = {
    "copyFiles",      "moveFiles",    "renameFile",          "newFolder",   "trashFiles",
    "deleteFiles",    "pasteAndMove", "packFiles",           "unpackFiles", "findFiles",
    "revealInFinder", "openTerminal", "calculateFolderSizes"};
} // namespace

// Where a run goes, from the place of the folder it works in and that of the
// other panel: a folder it writes inside an archive wins, then a folder it
// uses on a server; an archive's copy that is only read is a local folder.
TEST(CommandRoute, PlaceOfARun) {
    struct Row {
        const char* name;
        const char* command;
        CommandPlace folder;
        CommandPlace other;
        CommandPlace expected;
    };
    // Neighbouring rows differ in one respect. From an archive onto a server, a copy goes to the
    // server because the archive is only read, but a move goes to the archive because it also
    // changes its source. With a local folder beside a server, renameFile stays local as it
    // ignores the other panel, while packFiles goes to the server, where its result would land.
    const Row rows[] = {
        {"copy between local folders", "copyFiles", local, local, local},
        {"copy out of an archive", "copyFiles", archive, local, local},
        {"copy into an archive", "copyFiles", local, archive, archive},
        {"copy onto a server", "copyFiles", local, server, server},
        {"copy from an archive onto a server", "copyFiles", archive, server, server},
        {"copy off a server", "copyFiles", server, local, server},
        {"move out of an archive", "moveFiles", archive, local, archive},
        {"move out of an archive onto a server", "moveFiles", archive, server, archive},
        {"move off a server into an archive", "moveFiles", server, archive, archive},
        {"rename beside a server panel", "renameFile", local, server, local},
        {"rename inside an archive", "renameFile", archive, local, archive},
        {"new folder on a server", "newFolder", server, local, server},
        {"trash beside an archive", "trashFiles", local, archive, local},
        {"delete inside an archive", "deleteFiles", archive, server, archive},
        {"pack out of an archive", "packFiles", archive, local, local},
        {"pack onto a server", "packFiles", local, server, server},
        {"unpack into an archive", "unpackFiles", local, archive, archive},
        {"find inside an archive", "findFiles", archive, local, local},
        {"find beside an archive", "findFiles", local, archive, local},
        {"find beside a server", "findFiles", local, server, server},
        {"paste into a server folder", "pasteAndMove", server, local, server},
        {"paste beside a server panel", "pasteAndMove", local, server, local},
        {"paste into an archive", "pasteAndMove", archive, local, archive},
        {"terminal inside an archive", "openTerminal", archive, server, local},
        {"terminal on a server", "openTerminal", server, local, server},
    };
    for (const Row& row : rows) {
        // One side is made a std::string because two plain char pointers would be compared by
        // address and not by text.
        EXPECT_EQ(nameOf(routeOf(row.command).placeOf(row.folder, row.other)),
                  std::string(nameOf(row.expected)))
            << row.name;
    }
}

// What a run says where the command has no handler: the one read-only notice
// in an archive; on a server the command's own words, or nothing.
TEST(CommandRoute, Refusals) {
    // The rows put their verb in front of this, so Copy expects "Copy works on local
    // folders|Download the files first, ...". The bar matches the one the loop puts between
    // message and informative text.
    const QString remote =
        QStringLiteral(" works on local folders|Download the files first, or upload the result "
                       "afterwards.");
    const QString readOnly = QStringLiteral("Archives are read-only|Copy files out of the "
                                            "archive with F5; changes cannot be saved into it.");
    struct Row {
        const char* command;
        CommandPlace place;
        QString said; // "message|informative"; empty: nothing is said
    };
    // The refusal is asked of the route directly, whether or not the command has a server branch.
    // That is why copyFiles has words for a server although it is offered there, and why
    // openTerminal, which is not offered there, has none.
    const Row rows[] = {
        {"copyFiles", server, QStringLiteral("Copy") + remote},
        {"moveFiles", server, QStringLiteral("Move") + remote},
        {"packFiles", server, QStringLiteral("Pack") + remote},
        {"unpackFiles", server, QStringLiteral("Unpack") + remote},
        {"findFiles", server, QStringLiteral("Find") + remote},
        {"pasteAndMove", server,
         QStringLiteral("Paste works on local folders|Use F5 to upload to a server.")},
        {"renameFile", server, {}},
        {"trashFiles", server, {}},
        {"openTerminal", server, {}},
        {"copyFiles", archive, readOnly},
        {"newFolder", archive, readOnly},
        {"pasteAndMove", archive, readOnly},
        {"copyFiles", local, {}},
    };
    for (const Row& row : rows) {
        const std::optional<Alert> alert = routeOf(row.command).refusalAt(row.place);
        // No alert gives a null string, which equals the empty text of the silent rows. An alert
        // with two empty texts would still give "|", so it cannot pass for silence.
        const QString said =
            alert ? alert->message + QLatin1Char('|') + alert->informativeText : QString();
        EXPECT_EQ(said, row.said) << row.command << " at " << nameOf(row.place);
        if (alert) {
            EXPECT_EQ(alert->style, Alert::Style::warning) << row.command;
            EXPECT_TRUE(alert->buttons.isEmpty()) << row.command; // the prompter's OK
        }
    }
    // This route is fetched by its own function and not by a command name, so the table above does
    // not cover it.
    const std::optional<Alert> paste = CommandRoutes::paste().refusalAt(server);
    ASSERT_TRUE(paste);
    EXPECT_EQ(paste->message, QStringLiteral("Paste works on local folders"));
}

// Every routed command is offered in local folders and archives (which
// refuse with a reason); on a server only the file commands, which have a
// branch there. The enabling rule follows the routes.
TEST(CommandRoute, OfferingFollowsTheServerBranch) {
    const QStringList withServerBranch{QStringLiteral("copyFiles"),  QStringLiteral("moveFiles"),
                                       QStringLiteral("renameFile"), QStringLiteral("newFolder"),
                                       QStringLiteral("trashFiles"), QStringLiteral("deleteFiles")};
    for (const char* command : routed) {
        const CommandRoute route = routeOf(command);
        // The expected answer comes from the list above and not from the route, so a route that
        // gains or loses its server branch fails here until the list is changed too.
        const bool onServer = withServerBranch.contains(QString::fromUtf8(command));
        EXPECT_TRUE(route.isOfferedAt(local)) << command;
        EXPECT_TRUE(route.isOfferedAt(archive)) << command;
        EXPECT_EQ(route.isOfferedAt(server), onServer) << command;
        // The braces describe the active panel by its local flag: false is a panel on a server,
        // true one on a local folder.
        EXPECT_EQ(CommandRules::isEnabled(QString::fromUtf8(command), {false}), onServer)
            << command;
        EXPECT_TRUE(CommandRules::isEnabled(QString::fromUtf8(command), {true})) << command;
    }
    // One flag on an otherwise default route is enough for the offer on a server.
    CommandRoute remote;
    remote.onServer = true;
    EXPECT_TRUE(remote.isOfferedAt(server));
    // For a command without a route the lookup gives nothing, not a default route, so callers have
    // to handle the empty case.
    for (const char* command : {"copyPath", "swapPanels", "markAll", "goBack", "toggleHidden"})
        EXPECT_FALSE(CommandRoutes::of(QString::fromUtf8(command))) << command;
}
