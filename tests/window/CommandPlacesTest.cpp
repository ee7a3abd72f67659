#include "AlertScript.h"
#include "QtPrint.h"
#include "WindowFixture.h"

#include "panels/PanelController.h"
#include "panels/ServerFolders.h"
#include "servers/RemoteEntry.h"
#include "window/CommandRoute.h"
#include "window/ui/CommandContext.h"
#include "window/ui/CommandRegistry.h"
#include "window/ui/CommandRouter.h"
#include "window/ui/MainWindow.h"
#include "window/ui/MainWindowController.h"
#include "window/ui/WindowPrompter.h"

#include <QTest>

#include <stdexcept>

#include <gtest/gtest.h>

inline std::ostream& operator<<(std::ostream& out, const QStringList& texts) {
    return out << texts.join(QLatin1Char('\n')).toStdString();
}

namespace {
QString u(const char* text) {
    return QString::fromUtf8(text);
}

// A server whose every folder lists one file at once.
class InstantServer : public ServerFolders {
public:
    std::optional<Listing> listing(const Location&) const override {
        return Listing([](TaskContext&) {
            return QList<RemoteEntry>{RemoteEntry{"remote.txt", false, false, 3, std::nullopt}};
        });
    }
    std::optional<Location> sessionLocation(const Location&, const QByteArray&) const override {
        return std::nullopt;
    }
};

Location serverFolder() {
    return Location::server(QStringLiteral("sftp"), QStringLiteral("ann"),
                            QStringLiteral("example.test"), 22, "/srv");
}
} // namespace

// The right panel shows a server folder, the left one a local folder.
class CommandPlacesTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        ServerFolders::install(std::make_shared<InstantServer>());
    }
    void TearDown() override {
        WindowTest::TearDown();
        ServerFolders::install(nullptr);
    }

    void openWithServerOnTheRight() {
        open();
        window->right()->navigate(serverFolder());
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return window->right()->currentURL() == serverFolder(); }));
        ASSERT_FALSE(window->right()->isLoading());
    }
};

// Commands whose result would land on the server, or that need both folders
// local, say so; nothing starts.
TEST_F(CommandPlacesTest, CommandsTowardsAServerFolderAreRefused) {
    tree.create({"left/a.txt=A", "left/b.zip=not really"});
    openWithServerOnTheRight();
    const std::pair<const char*, const char*> rows[] = {
        {"packFiles", "Pack"},
        {"unpackFiles", "Unpack"},
        {"findFiles", "Find"},
    };
    for (const auto& [command, verb] : rows) {
        cursorOn(window->left(), command == QByteArray("unpackFiles") ? "b.zip" : "a.txt");
        AlertScript script;
        script.press(u("OK"));
        ASSERT_TRUE(perform(command)) << command;
        EXPECT_EQ(script.seen, QStringList{u(verb) + u(" works on local folders|Download the "
                                                       "files first, or upload the result "
                                                       "afterwards.")})
            << command;
        EXPECT_EQ(center.jobCount(), 0) << command;
    }
    EXPECT_TRUE(exists("left/a.txt"));

    // Copy and move go to the server transfer, which needs the server's open
    // session: without one they end without a word.
    cursorOn(window->left(), "a.txt");
    AlertScript script;
    for (const char* command : {"copyFiles", "moveFiles"})
        ASSERT_TRUE(perform(command)) << command;
    QTest::qWait(100);
    EXPECT_TRUE(script.seen.isEmpty()) << script.seen;
    EXPECT_EQ(center.jobCount(), 0);
}

// Ctrl+V into a server folder says how to upload instead; with nothing on the
// clipboard nothing is said at all.
TEST_F(CommandPlacesTest, PastingIntoAServerFolderIsRefused) {
    tree.create({"left/a.txt=A"});
    openWithServerOnTheRight();
    cursorOn(window->left(), "..");
    window->left()->copyToClipboard(); // nothing to copy on ".."
    {
        AlertScript script;
        window->paste(window->right(), false);
        QTest::qWait(100);
        EXPECT_TRUE(script.seen.isEmpty()) << script.seen;
    }
    cursorOn(window->left(), "a.txt");
    window->left()->copyToClipboard();
    AlertScript script;
    script.press(u("OK"));
    window->paste(window->right(), false);
    EXPECT_EQ(script.seen, QStringList{u("Paste works on local folders|Use F5 to upload to a "
                                         "server.")});
    EXPECT_EQ(center.jobCount(), 0);
}

// While the active panel shows a server folder, the commands that have no
// branch for servers are not offered: their keys do nothing.
TEST_F(CommandPlacesTest, AServerPanelIsNotOfferedTheLocalCommands) {
    tree.create({"left/a.txt=A"});
    openWithServerOnTheRight();
    cursorOn(window->right(), "remote.txt");
    ASSERT_EQ(window->active(), window->right());
    AlertScript script;
    for (const char* command :
         {"pasteAndMove", "packFiles", "unpackFiles", "multiRename", "findFiles", "revealInFinder",
          "openTerminal", "calculateFolderSizes", "showProperties"})
        EXPECT_FALSE(perform(command)) << command;
    EXPECT_TRUE(perform("markAll"));
    QTest::qWait(100);
    EXPECT_TRUE(script.seen.isEmpty()) << script.seen;
    EXPECT_EQ(center.jobCount(), 0);
}

namespace {
// A router of the test's own over the window's panels, with the window's
// kind of prompter, so that its refusals show as alerts.
struct OwnRouter {
    explicit OwnRouter(MainWindowController& window)
        : prompter(window.window())
        , context(window.left(), window.right(), window.jobCenter(), window.window(), prompter)
        , router(context, commands) {}

    WindowPrompter prompter;
    CommandContext context;
    CommandRegistry commands;
    CommandRouter router;
};
} // namespace

// A command gains a place by getting a handler for it: with a server branch
// its run on a server folder goes there, and not to the local handler.
TEST_F(CommandPlacesTest, AServerBranchRunsForAServerFolder) {
    tree.create({"left/a.txt=A"});
    openWithServerOnTheRight();
    OwnRouter own(*window);
    QStringList ran;
    PlaceHandlers handlers;
    handlers.local = [&](const CommandRun& run) {
        ran << QStringLiteral("local ") + run.panel->id();
    };
    handlers.server = [&](const CommandRun& run) {
        ran << QStringLiteral("server ") + run.panel->id() + QStringLiteral(" to ") +
                   run.other->id();
    };
    CommandRoute upload;
    upload.usesOther = true;
    upload.writesOther = true;
    upload.onServer = true;
    CommandRoute here;
    here.writesFolder = true;
    here.onServer = true;

    AlertScript script;
    own.router.run(upload, handlers, window->left());
    own.router.run(here, handlers, window->left());
    own.router.run(here, handlers, window->right());
    EXPECT_EQ(ran,
              (QStringList{u("server left to right"), u("local left"), u("server right to left")}));

    // Without the branch the same run is refused, through the prompter.
    handlers.server = nullptr;
    upload.serverRefusal = CommandRoute::localFoldersOnly(u("Upload"));
    script.press(u("OK"));
    own.router.run(upload, handlers, window->left());
    EXPECT_EQ(ran.size(), 3);
    EXPECT_EQ(script.seen, QStringList{u("Upload works on local folders|Download the files "
                                         "first, or upload the result afterwards.")});

    // Nothing to act on ends the run before any refusal.
    handlers.ready = [](const CommandRun&) { return false; };
    own.router.run(upload, handlers, window->left());
    QTest::qWait(100);
    EXPECT_EQ(script.seen.size(), 1) << script.seen;
}

// add() takes only handlers that fit the command's route, and a name once.
TEST_F(CommandPlacesTest, AddRefusesHandlersThatDoNotFitTheRoute) {
    open();
    OwnRouter own(*window);
    int runs = 0;
    PlaceHandlers local;
    local.local = [&](const CommandRun&) { ++runs; };
    PlaceHandlers withServer = local;
    withServer.server = [&](const CommandRun&) { ++runs; };

    EXPECT_THROW(own.router.add(u("packFiles"), withServer), std::logic_error)
        << "packFiles is not offered on servers";
    EXPECT_THROW(own.router.add(u("copyFiles"), local), std::logic_error)
        << "copyFiles is offered on servers";
    EXPECT_THROW(own.router.add(u("copyFiles"), PlaceHandlers()), std::logic_error)
        << "no local handler";
    EXPECT_THROW(own.router.add(u("swapPanels"), local), std::logic_error) << "no route";
    EXPECT_FALSE(own.commands.isBuilt(u("copyFiles")));
    EXPECT_FALSE(own.commands.isBuilt(u("packFiles")));
    EXPECT_FALSE(own.commands.isBuilt(u("swapPanels")));

    own.router.add(u("copyFiles"), withServer);
    EXPECT_THROW(own.router.add(u("copyFiles"), withServer), std::logic_error) << "a second time";
    ASSERT_TRUE(own.commands.perform(u("copyFiles")));
    EXPECT_EQ(runs, 1);
}
