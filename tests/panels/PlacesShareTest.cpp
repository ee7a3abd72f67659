/*
 * Mounts a real SMB share through gvfs and follows it from the list of volumes through the places
 * menu into a panel. The path returned by the mount call ties the steps together: it finds the
 * volume, whose title then finds the menu entry, and the panel must end up at that same path. An
 * SMB server and a gvfs session have to be at hand.
 */
#include "ConnectionServers.h"
#include "PanelFixture.h"
#include "Printers.h"

#include "base/PathNames.h"
#include "panels/PlaceVolumes.h"
#include "servers/SMB.h"
#include "tasks/TaskContext.h"

#include <QAction>
#include <QFile>
#include <QMenu>
#include <QToolButton>

#include <algorithm>

// A share the desktop mounted (through gvfs) is a volume of its own.
TEST_F(PanelTest, SharesMountedThroughTheDesktopAreVolumes) {
    REQUIRE_CONNECTION_SERVER(smb, "smb");
    REQUIRE_CONNECTION_SERVER(gvfs, "gvfs");
    // Comes before the mount, so that the share is mounted in this session and the volumes are
    // looked up in it too.
    ConnectionServers::useSessionOf(gvfs);
    TaskContext context;
    const QByteArray folder =
        SMB::mount(smb["SMB_HOST"], smb["SMB_PORT"].toInt(), QStringLiteral("family photos"),
                   smb["SMB_USER"], smb["SMB_PASSWORD"], context);
    const QList<PlaceVolumes::Volume> volumes = PlaceVolumes::current();
    const auto share =
        std::find_if(volumes.begin(), volumes.end(),
                     [&](const PlaceVolumes::Volume& v) { return v.path == folder; });
    // The iterator is dereferenced from here on, so the test cannot go on without a match.
    ASSERT_NE(share, volumes.end()) << folder.data();
    EXPECT_TRUE(share->network);
    // Only the last part of the path is the title, unlike other unlabelled mounts, which show
    // their whole path.
    EXPECT_EQ(share->title, QFile::decodeName(PathNames::lastComponent(folder)));
    // The FUSE folder that holds all shares is not a volume itself.
    for (const PlaceVolumes::Volume& v : volumes)
        EXPECT_NE(v.path, qgetenv("XDG_RUNTIME_DIR") + "/gvfs");

    tree.create({"here/"});
    open(tree.path("here"));
    QMenu* menu = view->placesButton()->menu();
    Q_EMIT menu->aboutToShow();
    QAction* entry = nullptr;
    // Runs to the end without a break, so the last action with this title wins.
    for (QAction* action : menu->actions()) {
        if (action->text() == share->title)
            entry = action;
    }
    ASSERT_NE(entry, nullptr);
    entry->trigger();
    // The folder is read through the network mount, so the panel may arrive only some time after
    // the trigger.
    EXPECT_TRUE(waitFor([&] { return panel->currentURL().path() == folder; }));
    EXPECT_TRUE(rowNames().contains(QStringLiteral("beach.txt")))
        << rowNames().join(u' ').toStdString();
}
