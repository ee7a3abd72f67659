#include "AlertScript.h"
#include "QtPrint.h"
#include "WindowFixture.h"

#include "panels/PanelController.h"
#include "panels/PanelModel.h"
#include "panels/ui/InPlaceRename.h"
#include "panels/ui/PanelTableView.h"
#include "panels/ui/PanelView.h"
#include "preview/ui/PreviewController.h"
#include "servers/RemoteServers.h"
#include "tasks/TaskContext.h"
#include "window/ui/MainWindowController.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTest>

#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

// Texts in failure messages.
inline std::ostream& operator<<(std::ostream& out, const QString& text) {
    return out << text.toStdString();
}

namespace {
QString u(const char* text) {
    return QString::fromUtf8(text);
}

bool there(const QByteArray& path) {
    struct stat st;
    return ::lstat(path.constData(), &st) == 0;
}

std::string contents(const QByteArray& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write(const QByteArray& path, const std::string& text) {
    std::ofstream(path.toStdString(), std::ios::binary) << text;
}

// The window with its left panel on the fixture's "left" folder and its right
// panel on a fresh folder of a real SFTP or FTP server, through an open
// session.
class RemoteCommandsTest : public WindowTest,
                           public ::testing::WithParamInterface<RemoteSession::Proto> {
protected:
    void TearDown() override {
        WindowTest::TearDown();
        RemoteSession::forgetAll();
    }

    // Connects, makes the server folder with `entries` ("name" a file holding
    // its name, "name/" a folder) and shows it on the right.
    void openOnServer(const RemoteServer& server, std::initializer_list<const char*> entries) {
        isolateSshClient();
        m_server = server;
        session = server.session();
        TaskContext context;
        session->connect(context);
        base = "cmd-" + QByteArray::number(::getpid()) + '-' +
               QByteArray(::testing::UnitTest::GetInstance()->current_test_info()->name())
                   .replace('/', '-');
        // Made as the server's user, who must be able to change them.
        struct stat owner;
        ASSERT_EQ(::stat(server.folder.constData(), &owner), 0);
        ASSERT_EQ(::mkdir(remote({}).constData(), 0755), 0) << remote({}).constData();
        ASSERT_EQ(::chown(remote({}).constData(), owner.st_uid, owner.st_gid), 0);
        for (const char* entry : entries) {
            const QByteArray name(entry);
            const QByteArray path = remote(name.endsWith('/') ? name.chopped(1) : name);
            if (name.endsWith('/'))
                ASSERT_EQ(::mkdir(path.constData(), 0755), 0);
            else
                write(path, entry);
            ASSERT_EQ(::chown(path.constData(), owner.st_uid, owner.st_gid), 0);
        }
        open();
        showOnServer(window->right(), {});
    }

    void showOnServer(PanelController* panel, const QByteArray& relative) {
        const Location folder =
            session->url(m_server.serverPath(relative.isEmpty() ? base : base + '/' + relative));
        panel->navigate(folder);
        ASSERT_TRUE(QTest::qWaitFor([&] { return panel->currentURL() == folder; }, 30000));
        ASSERT_TRUE(QTest::qWaitFor([&] { return !panel->isLoading(); }, 30000));
    }

    // Where the server keeps an entry of the test's folder, on this machine.
    QByteArray remote(const QByteArray& relative) const {
        const QByteArray folder = m_server.localPath(base);
        return relative.isEmpty() ? folder : folder + '/' + relative;
    }

    void reloadAndWait(PanelController* panel) {
        panel->reload();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !panel->isLoading(); }, 30000));
    }

    std::shared_ptr<RemoteSession> session;
    QByteArray base;

private:
    RemoteServer m_server;
};

const auto bothProtocols = ::testing::Values(RemoteSession::Proto::sftp, RemoteSession::Proto::ftp);

} // namespace

// Two of five names are already on the server: the confirmation says so and
// its button is destructive; the upload overwrites them and merges a folder.
TEST_P(RemoteCommandsTest, AnUploadWithClashesSaysHowManyAndOverwrites) {
    REQUIRE_REMOTE_SERVER(server, GetParam());
    tree.create(
        {"left/a=new a", "left/b=new b", "left/c=C", "left/d/", "left/d/inner=I", "left/e=E"});
    openOnServer(server, {"b", "d/", "other"});
    markInLeft({"a", "b", "c", "d", "e"});
    AlertScript script;
    script.press(u("Upload"));
    ASSERT_TRUE(perform("copyFiles"));
    ASSERT_TRUE(waitForJobs());

    ASSERT_EQ(script.forms.size(), 1) << script.seen.join(u("\n"));
    const AlertForm& dialog = script.forms.first();
    EXPECT_EQ(dialog.message, u("Upload 5 items?"));
    EXPECT_TRUE(dialog.informativeText.startsWith(
        u("To ") + RemoteSession::display(window->right()->currentURL())))
        << dialog.informativeText;
    EXPECT_TRUE(dialog.informativeText.endsWith(
        u("\n\n2 item(s) with the same name already exist there. Files will be overwritten and "
          "folders merged.")))
        << dialog.informativeText;
    ASSERT_FALSE(dialog.buttons.isEmpty());
    EXPECT_EQ(dialog.buttons.first(), u("Upload"));
    EXPECT_TRUE(dialog.buttonExtra(0).destructive);

    EXPECT_EQ(contents(remote("a")), "new a");
    EXPECT_EQ(contents(remote("b")), "new b");
    EXPECT_EQ(contents(remote("d/inner")), "I");
    EXPECT_EQ(contents(remote("other")), "other");
    EXPECT_TRUE(exists("left/b")) << "a copy keeps its sources";
    EXPECT_TRUE(QTest::qWaitFor([&] { return rows(window->right()).contains(u("e")); }, 30000))
        << "the server panel is reloaded";
}

// Without clashes the button is not destructive; a download brings files and
// folders into the local panel's folder.
TEST_P(RemoteCommandsTest, ADownloadBringsFilesAndFolders) {
    REQUIRE_REMOTE_SERVER(server, GetParam());
    openOnServer(server, {"f.txt", "sub/", "sub/g.txt"});
    cursorOn(window->right(), "f.txt");
    window->right()->toggleMarkAtCursor(false);
    cursorOn(window->right(), "sub");
    window->right()->toggleMarkAtCursor(false);
    AlertScript script;
    script.press(u("Download"));
    ASSERT_TRUE(perform("copyFiles"));
    ASSERT_TRUE(waitForJobs());

    ASSERT_EQ(script.forms.size(), 1) << script.seen.join(u("\n"));
    EXPECT_EQ(script.forms.first().message, u("Download 2 items?"));
    EXPECT_EQ(script.forms.first().informativeText,
              u("To ") + QFile::decodeName(tree.path("left")));
    EXPECT_FALSE(script.forms.first().buttonExtra(0).destructive);
    EXPECT_EQ(read("left/f.txt"), "f.txt");
    EXPECT_EQ(read("left/sub/g.txt"), "sub/g.txt");
    EXPECT_TRUE(there(remote("f.txt")));
    EXPECT_TRUE(window->right()->operationItems().size() == 1) << "the marks were cleared";
}

// A move deletes each source only once its item has arrived: the item that
// cannot land (a local folder stands where the file should go) keeps its
// source on the server and is reported by name.
TEST_P(RemoteCommandsTest, AMoveDownDeletesOnlyWhatArrived) {
    REQUIRE_REMOTE_SERVER(server, GetParam());
    tree.create({"left/blocked/", "left/blocked/keep=K"});
    openOnServer(server, {"blocked", "moved", "tree/", "tree/leaf"});
    for (const char* name : {"blocked", "moved", "tree"}) {
        cursorOn(window->right(), name);
        window->right()->toggleMarkAtCursor(false);
    }
    AlertScript script;
    script.press(u("Move"));
    ASSERT_TRUE(perform("moveFiles"));
    ASSERT_TRUE(waitForJobs());

    ASSERT_EQ(script.forms.size(), 2) << script.seen.join(u("\n"));
    EXPECT_EQ(script.forms[0].message, u("Move 3 items?"));
    EXPECT_TRUE(script.forms[0].buttonExtra(0).destructive) << "blocked is there already";
    EXPECT_TRUE(script.forms[1].informativeText.contains(u("blocked: ")))
        << script.seen.join(u("\n"));
    EXPECT_FALSE(script.forms[1].informativeText.contains(u("moved"))) << script.seen.join(u("\n"));

    EXPECT_EQ(read("left/moved"), "moved");
    EXPECT_EQ(read("left/tree/leaf"), "tree/leaf");
    EXPECT_FALSE(there(remote("moved")));
    EXPECT_FALSE(there(remote("tree")));
    EXPECT_EQ(contents(remote("blocked")), "blocked") << "the failed item keeps its source";
    EXPECT_EQ(read("left/blocked/keep"), "K");
}

// The same upwards: the local sources go once they are on the server; the
// folder that cannot be made there (a file of its name) keeps its source.
TEST_P(RemoteCommandsTest, AMoveUpRemovesOnlyWhatArrived) {
    REQUIRE_REMOTE_SERVER(server, GetParam());
    tree.create({"left/up.txt=U", "left/dir/", "left/dir/x=X", "left/clash/", "left/clash/y=Y"});
    openOnServer(server, {"clash"});
    markInLeft({"up.txt", "dir", "clash"});
    AlertScript script;
    script.press(u("Move"));
    ASSERT_TRUE(perform("moveFiles"));
    ASSERT_TRUE(waitForJobs());

    ASSERT_EQ(script.forms.size(), 2) << script.seen.join(u("\n"));
    EXPECT_TRUE(script.forms[1].informativeText.contains(u("clash: ")))
        << script.seen.join(u("\n"));
    EXPECT_EQ(contents(remote("up.txt")), "U");
    EXPECT_EQ(contents(remote("dir/x")), "X");
    EXPECT_FALSE(exists("left/up.txt"));
    EXPECT_FALSE(exists("left/dir"));
    EXPECT_EQ(read("left/clash/y"), "Y") << "the failed item keeps its source";
}

// Both panels on servers: refused, nothing asked, nothing started.
TEST_P(RemoteCommandsTest, CopyingBetweenTwoServersIsRefused) {
    REQUIRE_REMOTE_SERVER(server, GetParam());
    openOnServer(server, {"one", "sub/"});
    showOnServer(window->left(), "sub");
    cursorOn(window->right(), "one");
    AlertScript script;
    ASSERT_TRUE(perform("copyFiles"));
    EXPECT_EQ(center.jobCount(), 0);
    EXPECT_EQ(script.seen, QStringList{u("Not supported yet|Copying directly between two servers "
                                         "is not implemented. Copy to a local folder first.")});
    EXPECT_FALSE(there(remote("sub/one")));
}

// F7: the folder is made on the server and the cursor lands on it; the same
// name again is refused with the server's answer.
TEST_P(RemoteCommandsTest, NewFolderOnTheServerPutsTheCursorOnIt) {
    REQUIRE_REMOTE_SERVER(server, GetParam());
    openOnServer(server, {"zz"});
    cursorOn(window->right(), "zz");
    {
        AlertScript script;
        script.type(u("made"), u("Create"));
        ASSERT_TRUE(perform("newFolder"));
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return window->right()->cursorItem()->name == "made"; }, 30000));
        EXPECT_EQ(script.forms.first().message, u("New Folder"));
        EXPECT_TRUE(script.forms.first().informativeText.isEmpty());
    }
    struct stat st;
    ASSERT_EQ(::stat(remote("made").constData(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));

    AlertScript again;
    again.type(u("made"), u("Create"));
    ASSERT_TRUE(perform("newFolder"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return again.seen.size() == 2; }, 30000));
    EXPECT_TRUE(again.seen[1].startsWith(u("Cannot create folder|"))) << again.seen.join(u("\n"));
    EXPECT_GT(again.seen[1].size(), QStringLiteral("Cannot create folder|").size());
}

// F8 and Shift+F8 both delete on the server, after the one question.
TEST_P(RemoteCommandsTest, DeleteOnTheServerAsksAndRemovesTrees) {
    REQUIRE_REMOTE_SERVER(server, GetParam());
    openOnServer(server, {"gone.txt", "tree/", "tree/deep/", "tree/deep/leaf", "kept"});
    cursorOn(window->right(), "gone.txt");
    window->right()->toggleMarkAtCursor(false);
    cursorOn(window->right(), "tree");
    window->right()->toggleMarkAtCursor(false);
    {
        AlertScript script;
        script.press(u("Delete"));
        ASSERT_TRUE(perform("trashFiles"));
        ASSERT_TRUE(waitForJobs());
        EXPECT_EQ(script.seen, QStringList{u("Delete 2 items from the server?|Servers have no "
                                             "Trash. This cannot be undone.")});
        EXPECT_TRUE(script.forms.first().buttonExtra(0).destructive);
    }
    EXPECT_FALSE(there(remote("gone.txt")));
    EXPECT_FALSE(there(remote("tree")));
    EXPECT_TRUE(there(remote("kept")));
    EXPECT_FALSE(QDir(QDir::homePath() + u("/.local/share/Trash/files/gone.txt")).exists());

    ASSERT_TRUE(QTest::qWaitFor([&] { return !rows(window->right()).contains(u("tree")); }, 30000));
    cursorOn(window->right(), "kept");
    AlertScript cancelled;
    cancelled.press(u("Cancel"));
    ASSERT_TRUE(perform("deleteFiles"));
    EXPECT_EQ(cancelled.seen,
              QStringList{u("Delete \u201Ckept\u201D from the server?|Servers have no Trash. "
                            "This cannot be undone.")});
    EXPECT_TRUE(there(remote("kept")));
}

// Shift+F6 in a server folder renames there and the cursor follows; a
// refusal shows the server's text and the row keeps its old name.
TEST_P(RemoteCommandsTest, InPlaceRenameOnTheServer) {
    REQUIRE_REMOTE_SERVER(server, GetParam());
    openOnServer(server, {"old.txt", "vanishing"});
    cursorOn(window->right(), "old.txt");
    ASSERT_TRUE(perform("renameFile"));
    InPlaceRename* rename = InPlaceRename::of(window->view(window->right()));
    ASSERT_TRUE(rename->isEditing());
    rename->editor()->setText(u("new.txt"));
    QTest::keyClick(rename->editor(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return !window->right()->isLoading() &&
                   window->right()->cursorItem()->name == "new.txt";
        },
        30000));
    EXPECT_TRUE(there(remote("new.txt")));
    EXPECT_FALSE(there(remote("old.txt")));

    // Gone behind the panel's back: the server refuses the rename.
    cursorOn(window->right(), "vanishing");
    ASSERT_EQ(::unlink(remote("vanishing").constData()), 0);
    AlertScript script;
    ASSERT_TRUE(perform("renameFile"));
    ASSERT_TRUE(rename->isEditing());
    rename->editor()->setText(u("renamed"));
    QTest::keyClick(rename->editor(), Qt::Key_Return);
    ASSERT_TRUE(QTest::qWaitFor([&] { return script.seen.size() == 1; }, 30000));
    EXPECT_TRUE(script.seen.first().startsWith(u("Rename failed|"))) << script.seen.first();
    EXPECT_GT(script.seen.first().size(), QStringLiteral("Rename failed|").size());
    EXPECT_FALSE(there(remote("renamed")));
}

// Return on a server file downloads it into a fresh folder only this user
// can enter, as a file only they can read, and shows that copy in the preview.
TEST_P(RemoteCommandsTest, OpeningAServerFileMakesAPrivateCopy) {
    REQUIRE_REMOTE_SERVER(server, GetParam());
    openOnServer(server, {"doc.txt"});
    QList<Location> opened;
    // Each open hands the preview a new copy.
    const auto shown = [&] {
        const std::optional<Location>& copy = window->preview().downloadedPreview();
        if (copy && (opened.isEmpty() || !(opened.last() == *copy)))
            opened << *copy;
        return opened.size();
    };
    cursorOn(window->right(), "doc.txt");
    ASSERT_TRUE(perform("openItem"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown() == 1; }, 30000));
    const QByteArray copy = opened.first().path();
    EXPECT_TRUE(copy.endsWith("/doc.txt")) << copy.constData();
    EXPECT_EQ(contents(copy), "doc.txt");
    struct stat st;
    ASSERT_EQ(::stat(copy.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    const QByteArray folder = opened.first().parent().path();
    ASSERT_EQ(::stat(folder.constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);

    // A second open gets a folder of its own.
    ASSERT_TRUE(perform("openItem"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return shown() == 2; }, 30000));
    EXPECT_NE(opened[1].parent().path(), folder);
}

INSTANTIATE_TEST_SUITE_P(Servers, RemoteCommandsTest, bothProtocols,
                         [](const ::testing::TestParamInfo<RemoteSession::Proto>& param) {
                             return RemoteSession::title(param.param).toStdString();
                         });
