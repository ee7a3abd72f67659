#include "RemoteServers.h"

#include "kit/TempTree.h"
#include "servers/RemoteSession.h"
#include "tasks/TaskContext.h"

#include <QDir>
#include <QHash>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

// An upload that replaces a server file and does not finish must leave the
// old file exactly as it was, and nothing under any other name.

namespace {

using Proto = RemoteSession::Proto;

class RemoteUpload : public testing::TestWithParam<Proto> {};

QByteArray randomBytes(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(bytes.data()),
                                          size / qsizetype(sizeof(quint32)));
    return bytes;
}

bool writeFile(const QByteArray& path, const QByteArray& content) {
    const int fd = ::open(path.constData(), O_CREAT | O_TRUNC | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, content.constData(), size_t(content.size())) == content.size();
    return ::close(fd) == 0 && written;
}

qint64 sizeOf(const QByteArray& path) {
    struct stat st {};
    return ::lstat(path.constData(), &st) == 0 ? qint64(st.st_size) : -1;
}

// Whether bytes of an upload have reached the server folder `folder`, seen
// behind the server's back: a file there that was not, or `target` grown or
// shrunk from `oldSize`.
bool bytesArrived(const QByteArray& folder, const QByteArray& target, qint64 oldSize,
                  const QByteArrayList& before) {
    for (const QByteArray& name : localNames(folder))
        if (!before.contains(name) && sizeOf(folder + '/' + name) > 0)
            return true;
    return sizeOf(folder + '/' + target) != oldSize;
}

// A small file system mounted over a server folder, so that the server's
// writes there fail for want of room: a full disk for real.
struct FullFolder {
    explicit FullFolder(const QByteArray& folder)
        : path(folder) {
        mounted = ::mkdir(path.constData(), 0777) == 0 &&
                  ::mount("quorvane-full", path.constData(), "tmpfs", MS_NOSUID | MS_NODEV,
                          "size=256k,mode=0777") == 0;
    }
    ~FullFolder() {
        if (mounted)
            ::umount2(path.constData(), MNT_DETACH);
    }
    FullFolder(const FullFolder&) = delete;
    FullFolder& operator=(const FullFolder&) = delete;
    const QByteArray path;
    bool mounted = false;
};

} // namespace

// The old file is large enough that a write straight onto it shows within the
// first few hundred milliseconds; the new one is sparse here and never
// finishes before the cancel.
TEST_P(RemoteUpload, ACancelledReplaceKeepsTheOldFileAndLeavesNoOtherName) {
    REQUIRE_REMOTE_SERVER(server, GetParam());
    isolateSshClient();
    const auto remote = server.session();
    ServerScratch scratch(server);
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(scratch.local())));
    // The server runs as another user on SFTP: it may add names here.
    ASSERT_EQ(::chmod(scratch.local().constData(), 0777), 0);
    const QByteArray old = randomBytes(64 << 10);
    ASSERT_TRUE(writeFile(scratch.local("data.bin"), old));
    ASSERT_EQ(::chmod(scratch.local("data.bin").constData(), 0666), 0);

    TempTree local;
    const int fd = ::open(local.path("data.bin").constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 8LL << 30), 0);
    ::close(fd);

    auto ctx = TaskContext::create();
    remote->connect(*ctx);
    const QByteArrayList before = localNames(scratch.local());
    const CancelledRun run = cancelOnceArriving(
        *ctx, [&] { remote->upload(local.path("data.bin"), scratch.path("data.bin"), *ctx); },
        [&] { return bytesArrived(scratch.local(), "data.bin", old.size(), before); });
    EXPECT_TRUE(run.arrived) << "no bytes reached the server";
    EXPECT_TRUE(run.cancelled);
    EXPECT_EQ(localNames(scratch.local()), QByteArrayList{"data.bin"});
    EXPECT_TRUE(readAll(scratch.local("data.bin")) == old.toStdString())
        << "the old file changed, now " << sizeOf(scratch.local("data.bin")) << " bytes";
}

// A folder on its way when the cancel comes: every file in the server's
// folder afterwards is whole (the old one or the new one), and no other name
// is left, beside it or inside it. (Over SFTP a small tree goes up whole into
// a temporary folder first, so nothing of it arrives at all.)
TEST_P(RemoteUpload, ACancelledFolderUploadLeavesOnlyWholeFiles) {
    REQUIRE_REMOTE_SERVER(server, GetParam());
    isolateSshClient();
    const auto remote = server.session();
    ServerScratch scratch(server);
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(scratch.local("box"))));
    for (const QByteArray& folder : {scratch.local(), scratch.local("box")})
        ASSERT_EQ(::chmod(folder.constData(), 0777), 0);
    const QByteArray old = randomBytes(64 << 10);
    ASSERT_TRUE(writeFile(scratch.local("box/keep"), old));
    ASSERT_EQ(::chmod(scratch.local("box/keep").constData(), 0666), 0);

    TempTree local({"box/"});
    QByteArrayList names = {"keep"};
    for (int i = 0; i < 40; ++i)
        names.append("file" + QByteArray::number(i));
    QHash<QByteArray, QByteArray> contents;
    for (const QByteArray& name : names) {
        contents[name] = randomBytes(1000 << 10);
        ASSERT_TRUE(writeFile(local.path("box/" + name), contents[name]));
    }

    auto ctx = TaskContext::create();
    remote->connect(*ctx);
    const QByteArrayList before = localNames(scratch.local());
    const QByteArrayList inside = localNames(scratch.local("box"));
    const CancelledRun run = cancelOnceArriving(
        *ctx, [&] { remote->upload(local.path("box"), scratch.path("box"), *ctx); },
        [&] {
            return bytesArrived(scratch.local(), "box", sizeOf(scratch.local("box")), before) ||
                   bytesArrived(scratch.local("box"), "keep", old.size(), inside);
        });
    EXPECT_TRUE(run.cancelled) << "the upload ended before the cancel";
    EXPECT_EQ(localNames(scratch.local()), QByteArrayList{"box"});
    const std::string kept = readAll(scratch.local("box/keep"));
    EXPECT_TRUE(kept == old.toStdString() || kept == contents["keep"].toStdString())
        << "keep is neither the old file nor the new one";
    for (const QByteArray& name : localNames(scratch.local("box"))) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_TRUE(contents.contains(name)) << "a name that is no file of the upload";
        if (name != "keep") {
            EXPECT_TRUE(readAll(scratch.local("box/" + name)) == contents[name].toStdString());
        }
    }
}

// A server folder with no room for the new file: the upload fails, and the
// file it would have replaced is still whole. Both as a file of its own and
// as a file in a folder merged into one there.
TEST_P(RemoteUpload, AFullServerFolderFailsTheUploadAndKeepsTheOldFile) {
    REQUIRE_REMOTE_SERVER(server, GetParam());
    isolateSshClient();
    const auto remote = server.session();
    TaskContext ctx;
    ServerScratch scratch(server);
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(scratch.local())));
    FullFolder full(scratch.local("full"));
    if (!full.mounted)
        GTEST_SKIP() << "cannot mount a small file system here: " << std::strerror(errno);
    const QByteArray old = randomBytes(100 << 10);
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(scratch.local("full/box"))));
    ASSERT_EQ(::chmod(scratch.local("full/box").constData(), 0777), 0);
    for (const QByteArray& name : {QByteArray("full/keep"), QByteArray("full/box/keep")}) {
        ASSERT_TRUE(writeFile(scratch.local(name), old));
        ASSERT_EQ(::chmod(scratch.local(name).constData(), 0666), 0);
    }
    TempTree local({"box/"});
    const QByteArray large = randomBytes(512 << 10);
    ASSERT_TRUE(writeFile(local.path("keep"), large));
    ASSERT_TRUE(writeFile(local.path("box/keep"), large));

    for (const QByteArray& item : {QByteArray("keep"), QByteArray("box")}) {
        SCOPED_TRACE(item.toStdString());
        EXPECT_NE(
            errorCode([&] { remote->upload(local.path(item), scratch.path("full/" + item), ctx); }),
            0)
            << "an upload with no room reported success";
    }
    EXPECT_TRUE(readAll(scratch.local("full/keep")) == old.toStdString());
    EXPECT_TRUE(readAll(scratch.local("full/box/keep")) == old.toStdString());
    EXPECT_EQ(localNames(scratch.local("full")), (QByteArrayList{"box", "keep"}));
    EXPECT_EQ(localNames(scratch.local("full/box")), QByteArrayList{"keep"});
}

// The temporary name adds a dot, a tag and ".partial" to the target's name;
// for a name of the longest length it gives way instead of failing, and the
// file that was there is replaced.
TEST_P(RemoteUpload, AReplaceOfANameOfTheLongestLengthArrives) {
    REQUIRE_REMOTE_SERVER(server, GetParam());
    isolateSshClient();
    const auto remote = server.session();
    TaskContext ctx;
    ServerScratch scratch(server);
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(scratch.local())));
    ASSERT_EQ(::chmod(scratch.local().constData(), 0777), 0);
    const QByteArray longest(255, 'n');
    ASSERT_TRUE(writeFile(scratch.local(longest), "old"));
    TempTree local;
    ASSERT_TRUE(writeFile(local.path(longest), "new contents"));
    remote->upload(local.path(longest), scratch.path(longest), ctx);
    EXPECT_EQ(readAll(scratch.local(longest)), "new contents");
    EXPECT_EQ(localNames(scratch.local()), QByteArrayList{longest}) << "no temporary name left";
}

// A server whose rename refuses a name that is there (the test FTP server in
// a folder named "no-replace") still gets the file replaced: the old one goes
// once the new one is whole beside it, and no temporary name is left.
TEST(RemoteFtpUpload, AServerThatWillNotRenameOntoANameStillGetsItReplaced) {
    REQUIRE_REMOTE_SERVER(server, Proto::ftp);
    const auto remote = server.session();
    TaskContext ctx;
    ServerScratch scratch(server);
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(scratch.local("no-replace"))));
    ASSERT_TRUE(writeFile(scratch.local("no-replace/data.txt"), "old"));
    TempTree local{"data.txt=new contents"};
    remote->upload(local.path("data.txt"), scratch.path("no-replace/data.txt"), ctx);
    EXPECT_EQ(readAll(scratch.local("no-replace/data.txt")), "new contents");
    EXPECT_EQ(localNames(scratch.local("no-replace")), QByteArrayList{"data.txt"})
        << "no temporary name left";
}

// The renames that merge a tree into folders that are there carry two long
// paths on one line: one the client would not read whole (it would take the
// rest for a command of its own) fails the upload before any is sent, and the
// file there stays as it was.
TEST(RemoteSftpUpload, AMergeRenameTooLongForOneLineIsRefusedAndKeepsTheOldFile) {
    REQUIRE_REMOTE_SERVER(server, Proto::sftp);
    isolateSshClient();
    const auto remote = server.session();
    TaskContext ctx;
    ServerScratch scratch(server);
    const QByteArray deep =
        "box/" + QByteArray(250, 'a') + '/' + QByteArray(250, 'b') + '/' + QByteArray(250, 'c');
    const QByteArray file = deep + '/' + QByteArray(250, 'f');
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(scratch.local(deep))));
    for (QByteArray folder = deep; !folder.isEmpty();
         folder = folder.left(std::max<qsizetype>(folder.lastIndexOf('/'), 0)))
        ASSERT_EQ(::chmod(scratch.local(folder).constData(), 0777), 0);
    ASSERT_EQ(::chmod(scratch.local().constData(), 0777), 0);
    ASSERT_TRUE(writeFile(scratch.local(file), "old"));
    ASSERT_EQ(::chmod(scratch.local(file).constData(), 0666), 0);
    ASSERT_GT(scratch.path(file).size() * 2, 2046) << "the line would fit";
    TempTree local;
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(local.path(deep))));
    ASSERT_TRUE(writeFile(local.path(file), "new"));

    try {
        remote->upload(local.path("box"), scratch.path("box"), ctx);
        ADD_FAILURE() << "the upload went through";
    } catch (const Error& e) {
        EXPECT_TRUE(e.isWexlo(Error::lineBreakInPath)) << e.description().toStdString();
    }
    EXPECT_EQ(readAll(scratch.local(file)), "old");
    EXPECT_EQ(localNames(scratch.local()), QByteArrayList{"box"}) << "a temporary folder is left";
}

INSTANTIATE_TEST_SUITE_P(Servers, RemoteUpload, testing::Values(Proto::sftp, Proto::ftp),
                         [](const testing::TestParamInfo<Proto>& param) {
                             return RemoteSession::title(param.param).toStdString();
                         });
