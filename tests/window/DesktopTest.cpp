/*
 * Checks how Desktop shows files, signals a launcher count and starts a terminal, judging each by
 * what another party receives. The D-Bus tests make a PrivateBus, put a fake file manager or a
 * listener on it where one is needed, then call Desktop. Because the results arrive later, they
 * wait with eventually before comparing what the listener, the fake or a callback recorded. The
 * terminal tests choose the program through the environment and look at a file it writes or at the
 * Error thrown.
 */
#include "platform/ui/Desktop.h"
#include "FakeFileManager.h"
#include "PrivateBus.h"
#include "QtPrint.h"
#include "Wait.h"
#include "base/Error.h"
#include "kit/TempTree.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QGuiApplication>
#include <QTest>
#include <QVariantMap>

#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {
// Holds the latest signal alone: every update overwrites both fields, so a test has to wait for a
// value that the previous signal did not have.
class LauncherListener : public QObject {
    Q_OBJECT
public:
    QString app;
    QVariantMap properties;
public Q_SLOTS:
    void update(const QString& uri, const QVariantMap& values) {
        app = uri;
        properties = values;
    }
};

// The same signal with the object path it was sent from.
class LauncherPathListener : public QObject {
    Q_OBJECT
public:
    QString app;
    QString path;
public Q_SLOTS:
    // Qt D-Bus hands over the message itself when the slot's last parameter is a QDBusMessage; the
    // signal's own arguments do not carry the object path.
    void update(const QString& uri, const QVariantMap&, const QDBusMessage& message) {
        app = uri;
        path = message.path();
    }
};

QByteArray realPath(const QByteArray& path) {
    // With a null buffer realpath allocates the result, so it is copied into the QByteArray before
    // free. A path that cannot be resolved gives an empty array.
    char* resolved = ::realpath(path.constData(), nullptr);
    const QByteArray result(resolved ? resolved : "");
    std::free(resolved);
    return result;
}
} // namespace

TEST(Desktop, RevealAsksTheFileManagerWithEncodedUris) {
    PrivateBus bus;
    FakeFileManager manager;
    ASSERT_TRUE(serveFileManager(manager, bus.address(), QStringLiteral("fake-file-manager")));

    int fallbacks = 0;
    // The byte E9 on its own is not valid UTF-8, so this name survives only if it is handled as
    // bytes. In the URI the space becomes %20, E9 becomes %E9 and the newline %0A.
    const Location odd = Location::local(QByteArray("/tmp/a b/caf\xe9\n-x"));
    // The fallback counts its calls and reports success; the count must still be 0 once the
    // manager has received both items.
    Desktop::reveal({odd, Location::local("/tmp/plain")}, Location::local("/tmp"),
                    [&](const QUrl&) { return ++fallbacks > 0; });
    ASSERT_TRUE(eventually([&] { return manager.shown.size() == 2; }));
    EXPECT_EQ(manager.shown[0], QStringLiteral("file:///tmp/a%20b/caf%E9%0A-x"));
    EXPECT_EQ(manager.shown[1], QStringLiteral("file:///tmp/plain"));
    // Parsing the URI back has to give the very same bytes, not just a similar-looking name.
    EXPECT_EQ(Location::fromUrl(QUrl(manager.shown[0])), odd);
    EXPECT_EQ(fallbacks, 0);
    QDBusConnection::disconnectFromBus(QStringLiteral("fake-file-manager"));
}

TEST(Desktop, RevealOpensTheFolderWhenNoFileManagerAnswers) {
    PrivateBus bus;
    QUrl opened;
    // Nothing serves as file manager on this bus, so the callback gets the second argument, the
    // folder /tmp, and not the item /tmp/x. Returning true tells reveal that the folder was
    // opened.
    Desktop::reveal({Location::local("/tmp/x")}, Location::local("/tmp"), [&](const QUrl& url) {
        opened = url;
        return true;
    });
    ASSERT_TRUE(eventually([&] { return opened == QUrl(QStringLiteral("file:///tmp")); }));
}

// No file manager on the bus and nothing that opens folders: the caller hears
// of it instead of nothing happening.
TEST(Desktop, RevealSaysSoWhenNothingCanShowTheFolder) {
    PrivateBus bus;
    int opens = 0;
    int failures = 0;
    // The first callback returns false, which is what leads to the second one; the folder is tried
    // once and not again.
    Desktop::reveal(
        {Location::local("/tmp/x")}, Location::local("/tmp"),
        [&](const QUrl&) {
            ++opens;
            return false;
        },
        [&] { ++failures; });
    ASSERT_TRUE(eventually([&] { return failures == 1; }));
    EXPECT_EQ(opens, 1);
}

TEST(Desktop, LauncherCountIsSignalledOnTheSessionBus) {
    PrivateBus bus;
    QDBusConnection listener = QDBusConnection::connectToBus(QString::fromLatin1(bus.address()),
                                                             QStringLiteral("launcher"));
    LauncherListener received;
    // Empty service and path match any sender and object, leaving interface and signal name as the
    // filter. The slot is looked up by its signature text at run time, so a mismatch shows up as
    // false here and not when compiling.
    ASSERT_TRUE(
        listener.connect(QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
                         QStringLiteral("Update"), &received, SLOT(update(QString, QVariantMap))));
    Desktop::setLauncherCount(3);
    // Before the signal arrives the missing key converts to 0, which is not 3, so the wait cannot
    // end early.
    ASSERT_TRUE(eventually(
        [&] { return received.properties.value(QStringLiteral("count")).toLongLong() == 3; }));
    EXPECT_TRUE(received.properties.value(QStringLiteral("count-visible")).toBool());
    EXPECT_TRUE(received.app.startsWith(QStringLiteral("application://")));
    EXPECT_TRUE(received.app.endsWith(QStringLiteral(".desktop")));
    Desktop::setLauncherCount(0);
    ASSERT_TRUE(eventually([&] {
        // The default of true keeps a signal without this key from passing for a hidden count.
        return !received.properties.value(QStringLiteral("count-visible"), true).toBool();
    }));
    QDBusConnection::disconnectFromBus(QStringLiteral("launcher"));
}

// The signal names the desktop entry the application id gives, and comes from
// the object path that id makes; characters D-Bus paths do not allow become
// "_".
TEST(Desktop, LauncherSignalNamesTheApplicationsDesktopEntry) {
    PrivateBus bus;
    QDBusConnection listener = QDBusConnection::connectToBus(QString::fromLatin1(bus.address()),
                                                             QStringLiteral("launcher-path"));
    LauncherPathListener received;
    ASSERT_TRUE(listener.connect(
        QString(), QString(), QStringLiteral("com.canonical.Unity.LauncherEntry"),
        QStringLiteral("Update"), &received, SLOT(update(QString, QVariantMap, QDBusMessage))));
    // The desktop file name is global to the application, so it is put back after the loop.
    const QString saved = QGuiApplication::desktopFileName();
    // Dots turn into slashes in the path and "-" into "_", while the URI keeps the id unchanged:
    // org.example.file-manager_2 gives /org/example/file_manager_2. An empty id leaves the root
    // path "/".
    const struct {
        const char* id;
        const char* uri;
        const char* path;
    } cases[] = {
        {"io.github.quorvane.Quorvane", "application://io.github.quorvane.Quorvane.desktop",
         "/io/github/quorvane/Quorvane"},
        {"org.example.file-manager_2", "application://org.example.file-manager_2.desktop",
         "/org/example/file_manager_2"},
        {"", "application://.desktop", "/"},
    };
    for (const auto& c : cases) {
        QGuiApplication::setDesktopFileName(QString::fromLatin1(c.id));
        // Without clearing, the wait would be satisfied by the previous case's signal. One slot
        // call sets both app and path, so waiting for app is enough.
        received.app.clear();
        Desktop::setLauncherCount(1);
        ASSERT_TRUE(eventually([&] { return !received.app.isEmpty(); })) << c.id;
        EXPECT_EQ(received.app, QString::fromLatin1(c.uri));
        EXPECT_EQ(received.path, QString::fromLatin1(c.path));
    }
    QGuiApplication::setDesktopFileName(saved);
    QDBusConnection::disconnectFromBus(QStringLiteral("launcher-path"));
}

// The terminal starts in the folder, whatever bytes its name holds.
TEST(Desktop, TerminalStartsInTheFolder) {
    // The name combines a leading dash, which a command could take for an option, a newline and a
    // byte that is not UTF-8. The space after \xff also ends the hex escape; a "d" right behind it
    // would be read as another digit.
    TempTree tree({"bin/", "-odd \n\xff dir/"});
    const QByteArray script = tree.path("bin/fake-terminal");
    const QByteArray out = tree.path("where");
    {
        // The inner block closes the stream, so the whole script is on disk before it is started.
        std::ofstream file(script.toStdString());
        // The script writes to a temporary name and renames it, so the awaited file never appears
        // half written.
        file << "#!/bin/sh\npwd -P > \"$WHERE.tmp\" && mv \"$WHERE.tmp\" \"$WHERE\"\n";
    }
    ::chmod(script.constData(), 0755);
    setenv("WHERE", out.constData(), 1);
    setenv("TERMINAL", script.constData(), 1);
    Desktop::openTerminal(tree.path("-odd \n\xff dir"));
    ASSERT_TRUE(eventually([&] { return QFile::exists(QFile::decodeName(out)); }));
    // pwd -P prints the path with symbolic links resolved and a newline, hence realPath for the
    // expected value in case the temporary folder lies behind a link.
    EXPECT_EQ(QByteArray::fromStdString(tree.read("where")),
              realPath(tree.path("-odd \n\xff dir")) + "\n");
}

TEST(Desktop, MissingTerminalOrFolderIsAClearError) {
    setenv("TERMINAL", "no-such-terminal-program", 1);
    // A name without a slash is looked up in PATH, and this PATH leads to no program at all.
    setenv("PATH", "/nonexistent", 1);
    try {
        Desktop::openTerminal("/");
        // FAIL returns from the test without throwing, so the catch below sees nothing but errors
        // from openTerminal.
        FAIL() << "no error";
    } catch (const Error& error) {
        EXPECT_TRUE(error.description().contains(QStringLiteral("no-such-terminal-program")));
    }
    // An absolute path needs no PATH lookup, which leaves the missing folder as the reason for the
    // error.
    setenv("TERMINAL", "/bin/true", 1);
    EXPECT_THROW(Desktop::openTerminal("/nonexistent-folder"), Error);

    // Found and marked executable, but no program the kernel can start: the
    // failure comes back from the started process instead of vanishing.
    TempTree tree{"broken-terminal=not a program"};
    ASSERT_EQ(::chmod(tree.path("broken-terminal").constData(), 0755), 0);
    setenv("TERMINAL", tree.path("broken-terminal").constData(), 1);
    try {
        Desktop::openTerminal("/");
        FAIL() << "no error";
    } catch (const Error& error) {
        // The content has neither a "#!" line nor a binary header, so exec fails with ENOEXEC,
        // whose system text ends the message.
        EXPECT_EQ(error.description(), QStringLiteral("cannot start ") +
                                           QFile::decodeName(tree.path("broken-terminal")) +
                                           QStringLiteral(": Exec format error"));
    }
}

#include "DesktopTest.moc"
