#include "../servers/RemoteServers.h"
#include "SyncTestSupport.h"

#include "sync/RemoteTree.h"

#include "kit/QtPrinters.h"

#include <gtest/gtest.h>

namespace {

// A local folder mirrored onto a folder of the test sshd: the files go up,
// and what the server has extra goes, empty folders included; a second
// comparison, by the listing's sizes and times, finds nothing left to do.
TEST(RemoteSync, mirrorsALocalFolderOntoTheServer) {
    REQUIRE_REMOTE_SERVER(server, RemoteSession::Proto::sftp);
    isolateSshClient();
    TempTree tree{"left/", "left/a.txt=alpha", "left/sub/", "left/sub/b\xff.txt=beta",
                  "left/newdir/"};
    const QByteArray remoteRoot = "sync-" + QByteArray::number(qint64(::getpid()));
    TempTree extra{"extra.bin=extra"};
    const std::shared_ptr<RemoteSession> session = server.session();
    TaskContext context;
    // Made through the server, as its user: what it has extra.
    const QByteArray top = server.serverPath(remoteRoot);
    for (const QByteArray& folder : {top, top + "/stale", top + "/stale/deeper", top + "/sub"})
        session->makeDirectory(folder, context);
    session->upload(extra.path("extra.bin"), top + "/extra.bin", context);

    const SyncSide right{session->url(server.serverPath(remoteRoot)), session};
    const SyncTree before = RemoteTree::read(*session, right.location.path(), {}, context);
    const SyncTree local = LocalTree::read(tree.path("left"), {}, context);
    TreeComparison::Options options;
    options.toleranceMs = 60000;
    SyncRows rows = TreeComparison::compare(local, before, options);
    SyncPlan::apply(rows, SyncPlan::Mode::mirrorRight);
    EXPECT_EQ(SyncRun::perform(rows, localSide(tree.path("left")), right, context), QStringList());

    EXPECT_EQ(listTree(server.localPath(remoteRoot)),
              (QByteArrayList{"a.txt", "newdir/", "sub/", "sub/b\xff.txt"}));
    const SyncTree after = RemoteTree::read(*session, right.location.path(), {}, context);
    const SyncTree localAfter = LocalTree::read(tree.path("left"), {}, context);
    SyncRows again = TreeComparison::compare(localAfter, after, options);
    // Uploads take the time of the upload; within the minute of the
    // listing they compare equal.
    EXPECT_TRUE(again.isEmpty()) << again.value(0).path.constData();
    session->remove(top, true, context);
}

} // namespace
