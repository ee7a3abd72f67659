/*
 * Tests how InstanceFolder makes, holds and cleans up the folders of running instances below a
 * per-user folder. Some instances are objects in the test process; others run in a process of
 * their own, so that cleaning also meets a live and a killed stranger. A cleaning returns the
 * number of folders it removed, and the tests check that number together with the files left on
 * disk. The later tests cover how the per-user folder is chosen from the environment, when it is
 * refused, and how the process-wide current folder is replaced.
 */
#include "files/InstanceFolder.h"
#include "base/Error.h"
#include "kit/TempTree.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// lstat does not follow links, so a link counts as existing wherever it leads.
bool existsAt(const QByteArray& path) {
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0;
}

void writeFile(const QByteArray& path, const QByteArray& bytes) {
    QFile file(QFile::decodeName(path));
    // A failed assertion leaves only this helper; the calling test goes on, marked as failed.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.constData();
    file.write(bytes);
}

// Another running instance: a process of its own holding an instance folder.
class OtherInstance {
public:
    explicit OtherInstance(const QByteArray& userFolder) {
        // The helper program has to lie in the same folder as the test program.
        m_process.setProgram(QCoreApplication::applicationDirPath() +
                             QStringLiteral("/instance_holder"));
        m_process.setArguments({QFile::decodeName(userFolder)});
        m_process.start();
        EXPECT_TRUE(m_process.waitForStarted());
        // The helper prints its path only after its folder is made, so a full line means the
        // folder is held. Each wait lasts at most 20 seconds; if the helper ends or stays silent,
        // the path is empty and the check below reports its error output.
        while (!m_process.canReadLine() && m_process.waitForReadyRead(20000)) {
        }
        m_path = m_process.readLine().trimmed();
        EXPECT_FALSE(m_path.isEmpty()) << m_process.readAllStandardError().constData();
    }
    // Closing its standard input ends the helper's read loop, so it leaves its scope and destroys
    // its InstanceFolder in the normal way. After kill() there is no process left to wait for.
    ~OtherInstance() {
        m_process.closeWriteChannel();
        m_process.waitForFinished();
    }
    // Ends the way a crash does: no clean-up of its own.
    void kill() {
        // The wait matters: a cleaning that follows must find the process gone, not still dying.
        m_process.kill();
        m_process.waitForFinished();
    }
    const QByteArray& path() const { return m_path; }

private:
    QProcess m_process;
    QByteArray m_path;
};

// Sets (or unsets, with nullopt) an environment variable for one scope.
class ScopedEnvironment {
public:
    // The old value is read before set() replaces it. An unset variable is kept as nullopt, apart
    // from one that is set but empty, so the destructor can unset it again.
    ScopedEnvironment(const char* name, const std::optional<QByteArray>& value)
        : m_name(name)
        , m_old(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt) {
        set(value);
    }
    ~ScopedEnvironment() { set(m_old); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    void set(const std::optional<QByteArray>& value) {
        if (value)
            qputenv(m_name, *value);
        else
            qunsetenv(m_name);
    }
    // Only the pointer is kept, so the name must outlive the object; the tests pass string
    // literals.
    const char* m_name;
    std::optional<QByteArray> m_old;
};

constexpr uid_t someoneElse = 65534;
} // namespace

TEST(InstanceFolder, RunningInstancesNeverRemoveEachOthersFolders) {
    TempTree tree{"user/"};
    const QByteArray user = tree.path("user");
    InstanceFolder first(user);
    // Held by pointer so that this instance can end in the middle of the test.
    auto second = std::make_unique<InstanceFolder>(user);
    OtherInstance other(user);
    ASSERT_NE(first.path(), second->path());
    for (const QByteArray& folder : {first.path(), second->path(), other.path()}) {
        ASSERT_TRUE(folder.startsWith(user + "/instance-")) << folder.constData();
        // The file also decides what happens at the end of an instance: a folder that still holds
        // one is left for a later cleaning.
        writeFile(folder + "/copy", "open archive");
    }

    // Each launch and quit cleans; none of them may touch a running one.
    EXPECT_EQ(InstanceFolder::removeAbandoned(user), 0);
    for (const QByteArray& folder : {first.path(), second->path(), other.path()})
        EXPECT_TRUE(existsAt(folder + "/copy")) << folder.constData();

    // An instance that has ended leaves its files for the next cleaning.
    const QByteArray ended = second->path();
    second.reset();
    EXPECT_TRUE(existsAt(ended + "/copy"));
    // Exactly one folder may go here: that of the ended instance, while the other two are still
    // held.
    EXPECT_EQ(InstanceFolder::removeAbandoned(user), 1);
    EXPECT_FALSE(existsAt(ended));
    EXPECT_TRUE(existsAt(first.path() + "/copy"));
    EXPECT_TRUE(existsAt(other.path() + "/copy"));
}

TEST(InstanceFolder, AKilledInstancesFolderGoesAtTheNextCleaningALiveOneStays) {
    TempTree tree{"user/"};
    const QByteArray user = tree.path("user");
    OtherInstance crashed(user);
    OtherInstance alive(user);
    // A file inside a subfolder means that the cleaning has to remove a whole tree, not just one
    // level.
    ASSERT_EQ(::mkdir((crashed.path() + "/wexlo-archive").constData(), 0700), 0);
    writeFile(crashed.path() + "/wexlo-archive/left", "behind");
    writeFile(alive.path() + "/kept", "mine");
    crashed.kill();

    EXPECT_EQ(InstanceFolder::removeAbandoned(user), 1);
    EXPECT_FALSE(existsAt(crashed.path()));
    EXPECT_TRUE(existsAt(alive.path() + "/kept"));
}

TEST(InstanceFolder, OnlyInstanceFoldersAreJudged) {
    // "instance-xyz" has the prefix but not the form of "instance-0000abcd". It has no lock file
    // either, so its survival shows that the name is judged before the lock.
    TempTree tree{"user/notes=keep", "user/instance-xyz/f", "user/instance-0000abcd/half-made"};
    const QByteArray user = tree.path("user");
    const InstanceFolder running(user);
    // A folder without its lock file was left half made (making one holds
    // the per-user folder's lock until its lock file exists).
    EXPECT_EQ(InstanceFolder::removeAbandoned(user), 1);
    EXPECT_FALSE(tree.exists("user/instance-0000abcd"));
    EXPECT_TRUE(tree.exists("user/notes"));
    EXPECT_TRUE(tree.exists("user/instance-xyz/f"));
    EXPECT_TRUE(existsAt(running.path() + "/lock"));
}

TEST(InstanceFolder, AnEmptyFolderGoesWithItsInstance) {
    TempTree tree{"user/"};
    // Declared outside the inner scope, because the path is needed after the instance has ended.
    QByteArray path;
    {
        const InstanceFolder folder(tree.path("user"));
        path = folder.path();
        EXPECT_TRUE(folder.exists());
        // What opening and leaving archives leaves behind.
        ASSERT_EQ(::mkdir((path + "/wexlo-archive").constData(), 0700), 0);
    }
    // The empty subfolder did not keep the folder in place, unlike the file "copy" in the first
    // test.
    EXPECT_FALSE(existsAt(path));
}

TEST(InstanceFolder, APerUserFolderThatIsALinkOrNotOursIsRefused) {
    struct Case {
        const char* name;
        std::string entry; // what stands where the per-user folder should be
        // Giving a folder to another user needs privileges such as root's; without them the chown
        // assertion below fails.
        bool chownToSomeoneElse;
    };
    const Case cases[] = {
        {"link to a folder of ours", "user->target", false},
        {"another user's folder", "user/", true},
        {"a file", "user=text", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder that looks abandoned wherever the refused one leads: a
        // cleaner that went through must not remove it.
        TempTree tree{"target/instance-0000abcd/precious=data"};
        tree.create(c.entry);
        if (c.chownToSomeoneElse) {
            // The refused folder gets an abandoned-looking folder of its own, since here there is
            // no link that leads to "target".
            tree.create("user/instance-0000abcd/precious=data");
            ASSERT_EQ(::chown(tree.path("user").constData(), someoneElse, someoneElse), 0);
        }
        const QByteArray user = tree.path("user");
        try {
            const InstanceFolder folder(user);
            ADD_FAILURE() << "made " << folder.path().constData();
        } catch (const Error& e) {
            // The three cases must fail alike: with EPERM and with the refused path in the
            // description, so that the message tells which folder is meant.
            EXPECT_TRUE(e.isPosix(EPERM)) << e.description().toStdString();
            EXPECT_TRUE(e.description().contains(QFile::decodeName(user)))
                << e.description().toStdString();
        }
        // Cleaning has to throw as well; a result of 0 would look like a folder with nothing to
        // clean.
        EXPECT_THROW(InstanceFolder::removeAbandoned(user), Error);
        EXPECT_TRUE(tree.exists("target/instance-0000abcd/precious"));
        if (c.chownToSomeoneElse) {
            EXPECT_TRUE(tree.exists("user/instance-0000abcd/precious"));
        }
        // Nothing was made through the link either.
        EXPECT_EQ(tree.read("target/instance-0000abcd/precious"), "data");
    }
}

TEST(InstanceFolder, TheRuntimeFolderServesWhenPrivateElseTheTemporaryFolder) {
    struct Case {
        const char* name;
        // With nullopt the variable is unset; an empty value is turned into the relative path
        // "run" below; any other value is taken as a path inside the tree.
        std::optional<QByteArray> runtime; // relative to the tree
        mode_t mode;
        bool chownToSomeoneElse;
        bool usesRuntime;
    };
    const Case cases[] = {
        {"private runtime folder", "run", 0700, false, true},
        {"runtime folder others may enter", "run", 0755, false, false},
        {"someone else's runtime folder", "run", 0700, true, false},
        {"no runtime folder", std::nullopt, 0700, false, false},
        {"relative runtime folder", "", 0700, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempTree tree{"run/", "tmp/"};
        ASSERT_EQ(::chmod(tree.path("run").constData(), c.mode), 0);
        if (c.chownToSomeoneElse) {
            ASSERT_EQ(::chown(tree.path("run").constData(), someoneElse, someoneElse), 0);
        }
        std::optional<QByteArray> runtime;
        if (c.runtime)
            runtime = c.runtime->isEmpty() ? QByteArray("run") : tree.path(*c.runtime);
        // Both variables are set inside the loop body, so they are restored before the next case
        // begins.
        const ScopedEnvironment runtimeVariable("XDG_RUNTIME_DIR", runtime);
        const ScopedEnvironment tmpVariable("TMPDIR", tree.path("tmp"));

        // The name in the temporary folder ends in the effective user id, for example "-1000",
        // because users share that folder. The one in the runtime folder needs no such ending.
        const QByteArray expected =
            c.usesRuntime ? tree.path("run/quorvane")
                          : tree.path("tmp/quorvane-" + QByteArray::number(::geteuid()));
        EXPECT_EQ(InstanceFolder::userFolder(), expected);
        struct stat st {};
        // userFolder() must have made the folder, not just named it, and lstat makes sure that it
        // is a real folder and not a link to one.
        ASSERT_EQ(::lstat(expected.constData(), &st), 0);
        EXPECT_TRUE(S_ISDIR(st.st_mode));
        EXPECT_EQ(st.st_mode & 0777, 0700u);
    }
}

TEST(InstanceFolder, TheUserFolderInTheTemporaryFolderIsRefusedWhenPlantedByOthers) {
    TempTree tree{"tmp/", "elsewhere/"};
    const QByteArray planted = tree.path("tmp/quorvane-" + QByteArray::number(::geteuid()));
    // The link leads to a folder of the test's own user, so being a link must be reason enough for
    // the refusal.
    ASSERT_EQ(::symlink(tree.path("elsewhere").constData(), planted.constData()), 0);
    // Without a runtime folder the choice falls on the temporary folder, where the link is
    // waiting.
    const ScopedEnvironment runtimeVariable("XDG_RUNTIME_DIR", std::nullopt);
    const ScopedEnvironment tmpVariable("TMPDIR", tree.path("tmp"));
    EXPECT_THROW(InstanceFolder::userFolder(), Error);
}

TEST(InstanceFolder, TheCurrentFolderIsMadeAnewWhenSomethingDeletedIt) {
    const std::shared_ptr<InstanceFolder> first = InstanceFolder::current();
    EXPECT_EQ(InstanceFolder::current(), first);
    EXPECT_EQ(InstanceFolder::currentIfMade(), first);
    EXPECT_TRUE(first->path().startsWith(InstanceFolder::userFolder() + '/'));
    // The folder goes while its object lives on: `first` keeps its path, but exists() turns false
    // and the next current() has to make another folder.
    removeTree(first->path());
    EXPECT_FALSE(first->exists());
    const std::shared_ptr<InstanceFolder> again = InstanceFolder::current();
    EXPECT_NE(again->path(), first->path());
    EXPECT_TRUE(again->exists());
    EXPECT_TRUE(existsAt(again->path() + "/lock"));
}
