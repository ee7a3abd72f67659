/*
 * Checks how unpacked archive copies map back to readable paths and to the folder that holds the
 * outermost archive, and how leaving them deletes the copies. Only the unpacked folders are made
 * on disk, so the mapping rests on the paths given to entered().
 */
#include "panels/PanelArchives.h"
#include "Printers.h"

#include "kit/TestEnvironment.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

// Each copy is unpacked into <copy>/root; leaving it deletes <copy>.
TEST(PanelArchives, NestedArchivesReadAsArchivePathsAndLeaveInnermostFirst) {
    const QByteArray tmp = TestEnvironment::root();
    const auto at = [&](const QByteArray& path) { return Location::local(tmp + path); };
    for (const char* root : {"/c1/root/in", "/c2/root/d"})
        ASSERT_TRUE(QDir().mkpath(QFile::decodeName(tmp + root)));
    const QString w = QFile::decodeName(tmp) + QStringLiteral("/w");

    PanelArchives archives;
    EXPECT_EQ(archives.outside(at("/w")), at("/w"));
    EXPECT_EQ(archives.display(at("/w/f")), w + QStringLiteral("/f"));

    // Registered outermost first, because b.tar itself lies inside the copy of a.zip.
    archives.entered(at("/w/a.zip"), at("/c1/root"));
    archives.entered(at("/c1/root/in/b.tar"), at("/c2/root"));
    // Replacing c2/root gives /c1/root/in/b.tar:/d, and replacing c1/root in that gives
    // /w/a.zip:/in/b.tar:/d.
    EXPECT_EQ(archives.display(at("/c2/root/d")), w + QStringLiteral("/a.zip:/in/b.tar:/d"));
    EXPECT_EQ(archives.display(at("/c2/root")), w + QStringLiteral("/a.zip:/in/b.tar:/"));
    EXPECT_EQ(archives.outside(at("/c2/root/d")), at("/w"));
    EXPECT_EQ(archives.sourceAtTop(at("/c2/root")), at("/c1/root/in/b.tar"));
    EXPECT_FALSE(archives.sourceAtTop(at("/c2/root/d")));

    QList<Location> left;
    // This target is inside the outer copy but not the inner one, so only c2 goes.
    archives.leaveFor(at("/c1/root/in"), [&](const Location& root) { left << root; });
    EXPECT_EQ(left, QList<Location>{at("/c2/root")});
    EXPECT_FALSE(QFile::exists(QFile::decodeName(tmp + "/c2")));
    EXPECT_TRUE(QFile::exists(QFile::decodeName(tmp + "/c1/root")));
    archives.leaveFor(at("/w"), [&](const Location& root) { left << root; });
    EXPECT_EQ(left, (QList<Location>{at("/c2/root"), at("/c1/root")}));
    EXPECT_FALSE(QFile::exists(QFile::decodeName(tmp + "/c1")));
    EXPECT_TRUE(archives.isEmpty());
}
