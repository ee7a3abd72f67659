#include "RemoteServers.h"

#include "base/PathNames.h"
#include "files/DirectoryReader.h"
#include "kit/TempTree.h"
#include "servers/RemoteSession.h"
#include "tasks/TaskContext.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <dirent.h>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

using Proto = RemoteSession::Proto;

// Every transfer test runs against both servers.
class RemoteTransfer : public testing::TestWithParam<Proto> {};

// Sorted by bytes, since a server may list its entries in any order.
QByteArrayList names(const QList<RemoteEntry>& entries) {
    QByteArrayList out;
    for (const RemoteEntry& e : entries)
        out.append(e.name);
    std::sort(out.begin(), out.end());
    return out;
}

// Runs `transfer` on a thread of its own, cancels it once its progress shows
// bytes arriving, and says whether the transfer ended by the cancel.
bool cancelWhileBytesArrive(TaskContext& ctx, const std::function<void()>& transfer) {
    // The progress timer reports what has arrived so far.
    const CancelledRun run =
        cancelOnceArriving(ctx, transfer, [&] { return ctx.progress.snapshot().bytesDone > 0; });
    EXPECT_GT(ctx.progress.snapshot().bytesDone, 0);
    return run.cancelled;
}

} // namespace

TEST_P(RemoteTransfer, RoundTripOfAFolderWithSpacedAndBracketedNames) {
    REQUIRE_REMOTE_SERVER(server, GetParam());
    isolateSshClient();
    const auto remote = server.session();
    TaskContext ctx;
    remote->connect(ctx);
    ServerScratch scratch(server);
    remote->makeDirectory(scratch.path(), ctx);

    TempTree local(
        {"up/spaced file.txt=hello there", "up/sub folder/inner [1]*.txt=inner", "up/.hidden=h"});
    const QByteArray folder = scratch.path("a folder [x]");
    remote->makeDirectory(folder, ctx);
    remote->upload(local.path("up"), folder, ctx);
    EXPECT_EQ(names(remote->list(folder, ctx)),
              (QByteArrayList{".hidden", "spaced file.txt", "sub folder"}));
    EXPECT_EQ(names(remote->list(PathNames::joined(folder, "sub folder"), ctx)),
              QByteArrayList{"inner [1]*.txt"});
    EXPECT_EQ(ctx.progress.snapshot().bytesDone, 11 + 5 + 1);

    const QByteArray renamed = scratch.path("renamed [y]");
    remote->rename(folder, renamed, ctx);
    EXPECT_FALSE(exists(scratch.local("a folder [x]")));

    remote->download(renamed, true, local.path("down"), ctx);
    EXPECT_EQ(local.read("down/spaced file.txt"), "hello there");
    EXPECT_EQ(local.read("down/sub folder/inner [1]*.txt"), "inner");
    EXPECT_EQ(local.read("down/.hidden"), "h");

    remote->remove(renamed, true, ctx);
    EXPECT_EQ(names(remote->list(scratch.path(), ctx)), QByteArrayList{});
    EXPECT_NE(errorCode([&] { remote->list(renamed, ctx); }), 0)
        << "listing a folder that is gone must fail, not come back empty";
}

TEST_P(RemoteTransfer, OddNamesSurviveAndUnsendableOnesAreRefused) {
    REQUIRE_REMOTE_SERVER(server, GetParam());
    isolateSshClient();
    const auto remote = server.session();
    TaskContext ctx;
    ServerScratch scratch(server);
    remote->makeDirectory(scratch.path(), ctx);

    // Each name strains a different layer: bytes that are not UTF-8, a dash that looks like an
    // option, and quoting for batch lines. In an FTP URL the percent sign must itself be escaped,
    // or "100%25" would arrive as "100%".
    QByteArrayList oddNames = {"bad\xff\xfename",        "caf\xc3\xa9",    "-starts-with-dash",
                               "back\\slash \"quoted\"", " leading space", "100%25 #hash?",
                               "{braces} [brackets]"};
    // SFTP carries every byte but NUL, LF and CR (the client escapes other
    // control bytes in listings, and we decode them).
    if (GetParam() == Proto::sftp)
        oddNames << "tab\there"
                 << "bell\a";
    TempTree local;
    for (const QByteArray& name : oddNames) {
        SCOPED_TRACE(name.toStdString());
        // Each file contains its own name, so contents that end up under another name show as a
        // mismatch.
        local.create("up/" + name.toStdString() + "=" + name.toStdString());
        remote->upload(local.path("up/" + name), scratch.path(name), ctx);
        // Read by the exact bytes of the name on the server's disk, which proves that the name was
        // not re-encoded on the way.
        EXPECT_EQ(readAll(scratch.local(name)), name.toStdString());
    }
    // Sorts a copy, because the steps below pick names from oddNames by position.
    QByteArrayList sorted = oddNames;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(names(remote->list(scratch.path(), ctx)), sorted);

    remote->download(scratch.path(), true, local.path("down"), ctx);
    EXPECT_EQ(localNames(local.path("down")), sorted);
    for (const QByteArray& name : oddNames)
        EXPECT_EQ(local.read("down/" + name), name.toStdString());

    const QByteArray renamed = "renamed \xff";
    // Position 0 is the name with invalid UTF-8, so both the old and the new name hold bytes that
    // cannot be decoded.
    remote->rename(scratch.path(oddNames[0]), scratch.path(renamed), ctx);
    EXPECT_TRUE(exists(scratch.local(renamed)));
    remote->remove(scratch.path(renamed), false, ctx);
    EXPECT_FALSE(exists(scratch.local(renamed)));

    // Neither protocol can carry a line break in a name: refused before
    // anything is sent, whichever operation tries.
    local.create("newline\nname=x");
    const QByteArray broken = scratch.path("line\nbreak");
    EXPECT_EQ(errorCode([&] { remote->makeDirectory(broken, ctx); }), 3);
    // The source still exists on the server, so the refusal can only come from the new name.
    EXPECT_EQ(errorCode([&] { remote->rename(scratch.path(oddNames[1]), broken, ctx); }), 3);
    // The local file is real and may have a line break in its name; it is the server path that
    // gets refused.
    EXPECT_EQ(errorCode([&] { remote->upload(local.path("newline\nname"), broken, ctx); }), 3);
    EXPECT_EQ(errorCode([&] { remote->list(broken, ctx); }), 3);

    // curl refuses any control byte in an FTP path: a clear error, and
    // nothing half-made on either side.
    if (GetParam() == Proto::ftp) {
        local.create("tab\there=x");
        // Asks only for some error, not for a fixed code.
        EXPECT_NE(errorCode([&] {
                      remote->upload(local.path("tab\there"), scratch.path("tab\there"), ctx);
                  }),
                  0);
        EXPECT_FALSE(exists(scratch.local("tab\there")));
    }
}

TEST_P(RemoteTransfer, DownloadIsMarkedWithItsOriginAndReportsProgress) {
    REQUIRE_REMOTE_SERVER(server, GetParam());
    isolateSshClient();
    const auto remote = server.session();
    TaskContext ctx;
    ServerScratch scratch(server);
    TempTree serverSide;
    // Made directly on disk, so the download is the first thing the session does.
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(scratch.local())));
    QFile big(QFile::decodeName(scratch.local("data.bin")));
    ASSERT_TRUE(big.open(QIODevice::WriteOnly));
    big.write(QByteArray(300'000, 'x'));
    big.close();

    TempTree local({"target=old contents"});
    // Starts the counter at 1000 to show that a download adds to the progress of its context
    // instead of setting it: 1000 + 300,000 = 301,000.
    ctx.progress.setBytesDone(1000);
    remote->download(scratch.path("data.bin"), false, local.path("target"), ctx);
    EXPECT_EQ(QFileInfo(QFile::decodeName(local.path("target"))).size(), 300'000);
    EXPECT_EQ(ctx.progress.snapshot().bytesDone, 1000 + 300'000);
    // The old "target" is replaced in place, and nothing else may remain next to it.
    EXPECT_EQ(localNames(local.path()), QByteArrayList{"target"}) << "no temporary file left";

    char value[4096];
    const ssize_t size =
        ::lgetxattr(local.path("target").constData(), "user.xdg.origin.url", value, sizeof value);
    // A missing attribute returns -1, which must stop the test here before the size is used as a
    // length.
    ASSERT_GT(size, 0);
    // The attribute value has no NUL at its end, so the returned size sets the length.
    const QByteArray origin(value, size);
    EXPECT_TRUE(origin.startsWith(RemoteSession::rawText(GetParam()).toUtf8() + "://"))
        << origin.constData();
    EXPECT_TRUE(origin.endsWith("/data.bin")) << origin.constData();
    // The origin stays with the file wherever it goes, so the login's password must not be part of
    // it.
    EXPECT_FALSE(origin.contains(server.password.toUtf8()));
}

// The temporary name adds a dot, a tag and ".partial" to the target's name;
// for a name of the longest length it must give way instead of failing.
TEST_P(RemoteTransfer, DownloadToANameOfTheLongestLengthArrives) {
    REQUIRE_REMOTE_SERVER(server, GetParam());
    isolateSshClient();
    const auto remote = server.session();
    TaskContext ctx;
    ServerScratch scratch(server);
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(scratch.local())));
    QFile file(QFile::decodeName(scratch.local("short")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("contents");
    file.close();

    TempTree local;
    const QByteArray longest(255, 'n');
    remote->download(scratch.path("short"), false, local.path(longest), ctx);
    EXPECT_EQ(local.read(longest), "contents");
    EXPECT_EQ(localNames(local.path()), QByteArrayList{longest}) << "no temporary file left";
}

TEST_P(RemoteTransfer, CancelledDownloadLeavesNothingBehind) {
    REQUIRE_REMOTE_SERVER(server, GetParam());
    isolateSshClient();
    const auto remote = server.session();
    ServerScratch scratch(server);
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(scratch.local())));
    // Large but sparse on the server's side; it never finishes before the cancel.
    const int fd = ::open(scratch.local("huge.bin").constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 4LL << 30), 0);
    ::close(fd);

    TempTree local;
    auto ctx = TaskContext::create();
    remote->connect(*ctx);
    // The progress timer reports the growing temporary file.
    EXPECT_TRUE(cancelWhileBytesArrive(*ctx, [&] {
        remote->download(scratch.path("huge.bin"), false, local.path("huge.bin"), *ctx);
    }));
    EXPECT_EQ(localNames(local.path()), QByteArrayList{});
}

TEST_P(RemoteTransfer, FolderDeletionRemovesLinksNotWhatTheyPointTo) {
    REQUIRE_REMOTE_SERVER(server, GetParam());
    isolateSshClient();
    const auto remote = server.session();
    TaskContext ctx;
    ServerScratch scratch(server);
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(scratch.local("keep"))));
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(scratch.local("doomed/sub"))));
    ASSERT_TRUE(
        QFile(QFile::decodeName(scratch.local("keep/precious"))).open(QIODevice::WriteOnly));
    // The link target is relative to "doomed", so it leads to the sibling folder "keep". A
    // deletion that followed the link would remove "precious".
    ASSERT_EQ(::symlink("../keep", scratch.local("doomed/link").constData()), 0);
    // The server runs as another user here; let it remove what we made.
    for (const QByteArray& p :
         {scratch.local(), scratch.local("doomed"), scratch.local("doomed/sub")})
        ::chmod(p.constData(), 0777);

    remote->remove(scratch.path("doomed"), true, ctx);
    EXPECT_FALSE(exists(scratch.local("doomed")));
    EXPECT_TRUE(exists(scratch.local("keep/precious")));
}

TEST_P(RemoteTransfer, UploadIntoAnExistingFolderMerges) {
    REQUIRE_REMOTE_SERVER(server, GetParam());
    isolateSshClient();
    const auto remote = server.session();
    TaskContext ctx;
    ServerScratch scratch(server);
    remote->makeDirectory(scratch.path(), ctx);
    remote->makeDirectory(scratch.path("box"), ctx);
    TempTree first({"box/one=1", "box/sub/deep=d"});
    TempTree second({"box/two=2", "box/one=new 1", "box/sub/deeper=dd"});
    remote->upload(first.path("box"), scratch.path("box"), ctx);
    remote->upload(second.path("box"), scratch.path("box"), ctx);
    EXPECT_EQ(names(remote->list(scratch.path("box"), ctx)), (QByteArrayList{"one", "sub", "two"}));
    EXPECT_EQ(readAll(scratch.local("box/one")), "new 1");
    EXPECT_EQ(localNames(scratch.local("box/sub")), (QByteArrayList{"deep", "deeper"}));
    EXPECT_EQ(localNames(scratch.local()), QByteArrayList{"box"}) << "a temporary name is left";
}

// A folder of small files around a large one (the small ones go to the
// client together, the large one alone) arrives whole; a file the server
// will not read ends the folder with the server's answer and leaves no
// temporary file behind, and every file that did arrive is complete. (The
// FTP server of the tests runs as root and reads every file.)
TEST(RemoteSftpTransfer, FolderDownloadArrivesWholeAndStopsAtAnUnreadableFile) {
    REQUIRE_REMOTE_SERVER(server, Proto::sftp);
    isolateSshClient();
    const auto remote = server.session();
    TaskContext ctx;
    ServerScratch scratch(server);
    remote->makeDirectory(scratch.path(), ctx);
    const std::string large(3 << 20, 'L');
    TempTree source({"box/a=alpha", "box/b=beta", "box/m=middle", "box/y=why", "box/z=zed"});
    source.create("box/large=" + large);
    remote->upload(source.path("box"), scratch.path("box"), ctx);

    TempTree local;
    remote->download(scratch.path("box"), true, local.path("box"), ctx);
    EXPECT_EQ(localNames(local.path("box")), (QByteArrayList{"a", "b", "large", "m", "y", "z"}));
    EXPECT_EQ(readAll(local.path("box/large")), large);
    EXPECT_EQ(readAll(local.path("box/y")), "why");

    // The server's user may not read it (the tests run as root: the rights
    // are the server's, not ours).
    ASSERT_EQ(::chmod(scratch.local("box/m").constData(), 0), 0);
    TempTree again;
    try {
        remote->download(scratch.path("box"), true, again.path("box"), ctx);
        ADD_FAILURE() << "an unreadable file downloaded";
    } catch (const Error& e) {
        EXPECT_FALSE(e.description().isEmpty());
    }
    const QByteArrayList arrived = localNames(again.path("box"));
    EXPECT_FALSE(arrived.contains("m"));
    for (const QByteArray& name : arrived) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_TRUE(QByteArrayList({"a", "b", "large", "y", "z"}).contains(name))
            << "no temporary file is left";
        EXPECT_EQ(readAll(again.path("box/" + name)), readAll(source.path("box/" + name)));
    }
    EXPECT_TRUE(arrived.contains("a")) << "the files before it in the listing arrived";
}

// The files of a folder go up together: one the server cannot take (its
// user may not replace it) ends the folder with the server's answer, and the
// files before it in the folder arrived whole.
TEST(RemoteSftpTransfer, FolderUploadStopsAtAFileTheServerRefuses) {
    REQUIRE_REMOTE_SERVER(server, Proto::sftp);
    isolateSshClient();
    const auto remote = server.session();
    TaskContext ctx;
    ServerScratch scratch(server);
    remote->makeDirectory(scratch.path(), ctx);
    TempTree source({"box/a=alpha", "box/b=beta", "box/y=why", "box/z=zed"});
    remote->upload(source.path("box"), scratch.path("box"), ctx);
    EXPECT_EQ(readAll(scratch.local("box/y")), "why");
    EXPECT_EQ(readAll(scratch.local("box/z")), "zed");

    // In a sticky folder of ours the server's user may add names and replace
    // its own files, not ours (the tests run as root, the server does not).
    ASSERT_EQ(::chown(scratch.local("box").constData(), 0, 0), 0);
    ASSERT_EQ(::chmod(scratch.local("box").constData(), 01777), 0);
    ASSERT_EQ(::chown(scratch.local("box/b").constData(), 0, 0), 0);
    TempTree changed({"box/a=new alpha", "box/b=new beta", "box/y=new why", "box/z=new zed"});
    EXPECT_NE(errorCode([&] { remote->upload(changed.path("box"), scratch.path("box"), ctx); }), 0);
    // The upload goes in the order the local folder lists its names.
    const int folder = ::open(changed.path("box").constData(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(folder, 0);
    const QList<QByteArray> order = readDirectoryNames(folder);
    ::close(folder);
    for (const QByteArray& name : order) {
        if (name == "b")
            break;
        EXPECT_EQ(readAll(scratch.local("box/" + name)),
                  "new " + readAll(source.path("box/" + name)))
            << name.toStdString();
    }
    EXPECT_EQ(readAll(scratch.local("box/b")), "beta");
    EXPECT_EQ(localNames(scratch.local()), QByteArrayList{"box"}) << "a temporary folder is left";
    EXPECT_EQ(localNames(scratch.local("box")), (QByteArrayList{"a", "b", "y", "z"}));
}

// Both protocols answer an existing name with an answer that also covers
// other failures ("Failure" on SFTP, 550 on FTP): only a folder that is there
// counts as already made.
TEST_P(RemoteTransfer, MakingAFolderThatIsThereIsToldFromAFileOfThatName) {
    REQUIRE_REMOTE_SERVER(server, GetParam());
    isolateSshClient();
    const auto remote = server.session();
    TaskContext ctx;
    ServerScratch scratch(server);
    remote->makeDirectory(scratch.path(), ctx);
    remote->makeDirectory(scratch.path("box"), ctx);
    try {
        remote->makeDirectory(scratch.path("box"), ctx);
        ADD_FAILURE() << "a folder was made twice";
    } catch (const Error& e) {
        EXPECT_TRUE(e.isPosix(EEXIST)) << e.description().toStdString();
    }

    ASSERT_TRUE(QFile(QFile::decodeName(scratch.local("file"))).open(QIODevice::WriteOnly));
    try {
        remote->makeDirectory(scratch.path("file"), ctx);
        ADD_FAILURE() << "a folder was made over a file";
    } catch (const Error& e) {
        EXPECT_FALSE(e.isPosix(EEXIST)) << e.description().toStdString();
    }
    TempTree local({"file/"});
    EXPECT_NE(errorCode([&] { remote->upload(local.path("file"), scratch.path("file"), ctx); }), 0);
}

TEST_P(RemoteTransfer, RefusedFolderFailsEvenAnEmptyUpload) {
    REQUIRE_REMOTE_SERVER(server, GetParam());
    isolateSshClient();
    TaskContext ctx;
    ServerScratch scratch(server);
    std::shared_ptr<RemoteSession> remote;
    QByteArray refused;
    if (GetParam() == Proto::sftp) {
        // The server runs as its own user; a folder of ours it may not write.
        remote = server.session();
        remote->makeDirectory(scratch.path(), ctx);
        ASSERT_EQ(::mkdir(scratch.local("locked").constData(), 0755), 0);
        refused = scratch.path("locked/new");
    } else {
        // The test server's guests may read, not write.
        remote = RemoteSession::create(Proto::ftp, QStringLiteral("127.0.0.1"), server.port,
                                       QString(), QStringLiteral("guest@"));
        refused = "/refused-" + QByteArray::number(::getpid());
    }
    try {
        remote->makeDirectory(refused, ctx);
        ADD_FAILURE() << "a refused folder was made";
    } catch (const Error& e) {
        EXPECT_FALSE(e.isPosix(EEXIST)) << e.description().toStdString();
        if (GetParam() == Proto::sftp) {
            EXPECT_TRUE(e.description().contains(QStringLiteral("Permission denied")))
                << e.description().toStdString();
        }
    }
    TempTree local({"empty/"});
    EXPECT_NE(errorCode([&] { remote->upload(local.path("empty"), refused, ctx); }), 0)
        << "an upload that made nothing reported success";
}

// Also covers the parameterised test defined further down, because the tests are put together when
// the program starts.
INSTANTIATE_TEST_SUITE_P(Servers, RemoteTransfer, testing::Values(Proto::sftp, Proto::ftp),
                         [](const testing::TestParamInfo<Proto>& param) {
                             // Gives test names that end in SFTP or FTP instead of a number.
                             return RemoteSession::title(param.param).toStdString();
                         });

TEST(RemoteHostileServer, ListingNeverLeadsOutsideTheDownloadTarget) {
    REQUIRE_REMOTE_SERVER(server, Proto::ftp);
    const auto remote = server.session();
    TaskContext ctx;
    ServerScratch scratch(server);
    // The test server adds hostile lines to the listing of any folder of this name.
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(scratch.local("hostile-listing"))));
    QFile fine(QFile::decodeName(scratch.local("hostile-listing/fine.txt")));
    ASSERT_TRUE(fine.open(QIODevice::WriteOnly));
    fine.write("fine");
    fine.close();

    // The extra level makes an escape visible: an entry that climbs one folder up lands in "deep",
    // and one that climbs two lands in the root of the tree. Both folders are checked below.
    TempTree local({"deep/"});
    remote->download(scratch.path("hostile-listing"), true, local.path("deep/target"), ctx);
    EXPECT_EQ(localNames(local.path()), QByteArrayList{"deep"});
    EXPECT_EQ(localNames(local.path("deep")), QByteArrayList{"target"});
    EXPECT_EQ(localNames(local.path("deep/target")), QByteArrayList{"fine.txt"});
    EXPECT_EQ(local.read("deep/target/fine.txt"), "fine");
    // Covers an absolute name in the listing, which would bypass the target without climbing.
    EXPECT_FALSE(exists("/tmp/absolute.txt"));
}

TEST(RemoteHostileServer, SftpNamesWithLineBreaksNeverLeaveTheTarget) {
    REQUIRE_REMOTE_SERVER(server, Proto::sftp);
    isolateSshClient();
    const auto remote = server.session();
    TaskContext ctx;
    ServerScratch scratch(server);
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(scratch.local("odd"))));
    // Names whose second line reads as another entry of the listing.
    for (const QByteArray& name :
         {QByteArray("fine.txt"), QByteArray("x\n-rw-r--r--    ? u g 5 Dec 18 11:05 .."),
          QByteArray("y\rdrwxr-xr-x    ? u g 5 Dec 18 11:05 ...")}) {
        const int fd = ::open(scratch.local("odd/" + name).constData(), O_CREAT | O_WRONLY, 0644);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(::write(fd, name.constData(), name.size()), name.size());
        ::close(fd);
    }
    TempTree local({"deep/"});
    try {
        remote->download(scratch.path("odd"), true, local.path("deep/target"), ctx);
    } catch (const Error&) {
        // "x" and "y" do not exist on the server: the download may stop there.
    }
    EXPECT_EQ(localNames(local.path()), QByteArrayList{"deep"});
    EXPECT_EQ(localNames(local.path("deep")), QByteArrayList{"target"});
    // The client lists names in byte order, so the one ordinary file comes
    // before the names that may stop the download: it must have arrived whole.
    EXPECT_EQ(local.read("deep/target/fine.txt"), "fine.txt");
    for (const QByteArray& name : localNames(local.path("deep/target"))) {
        EXPECT_FALSE(name.contains('\n') || name.contains('\r') || name.contains('/'));
        EXPECT_FALSE(name.endsWith(".partial")) << "temporary file left behind";
    }
}

TEST_P(RemoteTransfer, SeveralTasksShareOneSessionAtOnce) {
    REQUIRE_REMOTE_SERVER(server, GetParam());
    isolateSshClient();
    const auto remote = server.session();
    ServerScratch scratch(server);
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(scratch.local())));
    for (const char* name : {"a", "b", "c", "d"}) {
        QFile file(QFile::decodeName(scratch.local(name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // Each file holds its own letter 1000 times, so data mixed up between parallel downloads
        // changes the contents.
        file.write(QByteArray(name).repeated(1000));
    }
    // From a cold start: the first runs race to set up the shared connection.
    TempTree local;
    std::vector<std::thread> workers;
    std::atomic<int> failures = 0;
    for (const char* name : {"a", "b", "c", "d"})
        workers.emplace_back([&, name] {
            // Each task has a context of its own; only the session is shared.
            TaskContext ctx;
            try {
                remote->download(scratch.path(name), false, local.path(name), ctx);
            } catch (const std::exception&) {
                // An exception that left the thread function would end the whole process, so
                // failures are counted and checked after the joins.
                ++failures;
            }
        });
    for (std::thread& worker : workers)
        worker.join();
    EXPECT_EQ(failures, 0);
    for (const char* name : {"a", "b", "c", "d"})
        EXPECT_EQ(local.read(name), QByteArray(name).repeated(1000).toStdString());
}

namespace {

// Names the batch language must carry unchanged: quotes, backslashes, glob
// characters, a leading dash, bytes that are not UTF-8, and a name made to
// look like the end of a quoted argument followed by another command.
const QByteArrayList oddNames = {
    "plain",       "spaced name", "quote\"d",       "back\\slash\\",
    "-dash",       "glob*?[ab]",  "\xff\xfe bytes", "end\" ; lrm x ; \"",
    "percent %s%", "'single'",    "tab\tinside",    "#hash",
};

// Writes `content` to a new file, creating it by its bytes.
bool writeFile(const QByteArray& path, const QByteArray& content) {
    const int fd = ::open(path.constData(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0644);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, content.constData(), size_t(content.size())) == content.size();
    return ::close(fd) == 0 && written;
}

} // namespace

// A folder tree of odd names goes up and comes back (the download as one
// recursive get) with every name and every byte as they were.
TEST(RemoteSftpTree, OddNamesTravelByteExactBothWays) {
    REQUIRE_REMOTE_SERVER(server, Proto::sftp);
    isolateSshClient();
    const auto remote = server.session();
    TaskContext ctx;
    ServerScratch scratch(server);
    remote->makeDirectory(scratch.path(), ctx);

    TempTree local({"up/", "up/sub [dir] \"x\"/"});
    for (const QByteArray& folder : {QByteArray("up"), QByteArray("up/sub [dir] \"x\"")})
        for (const QByteArray& name : oddNames)
            ASSERT_TRUE(writeFile(local.path(folder + '/' + name), name + "\n" + folder));
    // A link goes up as what it leads to, and comes back as a file.
    ASSERT_EQ(::symlink("plain", local.path("up/link").constData()), 0);
    remote->upload(local.path("up"), scratch.path("up"), ctx);
    remote->download(scratch.path("up"), true, local.path("down"), ctx);

    QByteArrayList expected = oddNames;
    expected.append("sub [dir] \"x\"");
    expected.append("link");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(localNames(scratch.local("up")), expected);
    EXPECT_EQ(localNames(local.path("down")), expected);
    EXPECT_EQ(readAll(scratch.local("up/link")), readAll(local.path("up/plain")));
    EXPECT_EQ(readAll(local.path("down/link")), readAll(local.path("up/plain")));
    for (const QByteArray& folder : {QByteArray(), QByteArray("/sub [dir] \"x\"")}) {
        for (const QByteArray& name : oddNames) {
            SCOPED_TRACE(name.toStdString());
            const std::string content = readAll(local.path("up" + folder + '/' + name));
            EXPECT_EQ(readAll(scratch.local("up" + folder + '/' + name)), content);
            EXPECT_EQ(readAll(local.path("down" + folder + '/' + name)), content);
        }
    }
    EXPECT_EQ(localNames(local.path()), (QByteArrayList{"down", "up"}));
    EXPECT_EQ(localNames(scratch.local()), QByteArrayList{"up"});
}

// A cancel while the tree is on its way leaves the target as it was: no
// file under its final name half-written, no temporary folder, and the file
// that was there untouched.
TEST(RemoteSftpTree, CancelInTheMiddleLeavesNoPartialFileAndNoTemporaryFolder) {
    REQUIRE_REMOTE_SERVER(server, Proto::sftp);
    isolateSshClient();
    const auto remote = server.session();
    ServerScratch scratch(server);
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(scratch.local("box"))));
    ASSERT_TRUE(writeFile(scratch.local("box/a"), "new a"));
    ASSERT_TRUE(writeFile(scratch.local("box/b"), "new b"));
    // Large but sparse on the server's side; it never finishes before the cancel.
    const int fd = ::open(scratch.local("box/huge.bin").constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::ftruncate(fd, 8LL << 30), 0);
    ::close(fd);

    TempTree local({"box/a=old a"});
    auto ctx = TaskContext::create();
    remote->connect(*ctx);
    // The progress timer reports what the tree holds so far.
    EXPECT_TRUE(cancelWhileBytesArrive(
        *ctx, [&] { remote->download(scratch.path("box"), true, local.path("box"), *ctx); }));
    EXPECT_EQ(localNames(local.path()), QByteArrayList{"box"}) << "a temporary folder is left";
    EXPECT_EQ(localNames(local.path("box")), QByteArrayList{"a"});
    EXPECT_EQ(local.read("box/a"), "old a");
}

// A file of the tree whose name is taken in the target is asked about once;
// the answer decides that file alone, and everything else arrives.
TEST_P(RemoteTransfer, ATakenNameInAFolderIsAskedAndAnswered) {
    REQUIRE_REMOTE_SERVER(server, GetParam());
    isolateSshClient();
    const auto remote = server.session();
    TaskContext ctx;
    ServerScratch scratch(server);
    ASSERT_TRUE(QDir().mkpath(QFile::decodeName(scratch.local("box/sub"))));
    ASSERT_TRUE(writeFile(scratch.local("box/keep"), "new"));
    ASSERT_TRUE(writeFile(scratch.local("box/other"), "other"));
    ASSERT_TRUE(writeFile(scratch.local("box/sub/deep"), "deep"));

    const struct {
        StagedTree::Answer answer;
        std::string kept;
    } cases[] = {{StagedTree::Answer::skip, "old"}, {StagedTree::Answer::replace, "new"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kept);
        TempTree local({"box/keep=old", "box/sub/mine=mine"});
        QByteArrayList asked;
        remote->download(scratch.path("box"), true, local.path("box"), ctx,
                         [&](const QByteArray& existing) {
                             asked.append(existing);
                             return c.answer;
                         });
        EXPECT_EQ(asked, QByteArrayList{local.path("box/keep")});
        EXPECT_EQ(local.read("box/keep"), c.kept);
        EXPECT_EQ(local.read("box/other"), "other");
        EXPECT_EQ(local.read("box/sub/deep"), "deep");
        EXPECT_EQ(local.read("box/sub/mine"), "mine");
        EXPECT_EQ(localNames(local.path()), QByteArrayList{"box"});
        EXPECT_EQ(localNames(local.path("box")), (QByteArrayList{"keep", "other", "sub"}));
    }
}

// A file never goes into a server folder of its own name, neither as the
// item uploaded nor inside a folder that merges into one there.
TEST_P(RemoteTransfer, AFileOntoAFolderOfItsNameIsRefused) {
    REQUIRE_REMOTE_SERVER(server, GetParam());
    isolateSshClient();
    const auto remote = server.session();
    TaskContext ctx;
    ServerScratch scratch(server);
    remote->makeDirectory(scratch.path(), ctx);
    remote->makeDirectory(scratch.path("box"), ctx);
    remote->makeDirectory(scratch.path("box/in"), ctx);

    TempTree local({"box/in=a file", "loose/box=a file"});
    // The FTP server refuses it by itself.
    EXPECT_NE(errorCode([&] { remote->upload(local.path("loose/box"), scratch.path("box"), ctx); }),
              0)
        << "a file went onto a folder";
    try {
        remote->upload(local.path("box"), scratch.path("box"), ctx);
        ADD_FAILURE() << "a file went onto a folder inside a merge";
    } catch (const Error& e) {
        EXPECT_TRUE(e.isPosix(EISDIR)) << e.description().toStdString();
    }
    EXPECT_EQ(localNames(scratch.local("box")), QByteArrayList{"in"});
    EXPECT_EQ(localNames(scratch.local("box/in")), QByteArrayList{});
}
