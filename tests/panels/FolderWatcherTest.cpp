/*
 * Checks that a folder watcher merges a burst of changes into one signal, reports the loss of its
 * own folder and refuses what it cannot watch. The cases change real temporary folders and wait
 * for the signal with a spy.
 */
#include "platform/FolderWatcher.h"
#include "Printers.h"

#include "kit/TempTree.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

TEST(FolderWatcher, ABurstOfChangesIsOneSignal) {
    TempTree tree{"existing"};
    FolderWatcher watcher;
    ASSERT_TRUE(watcher.watch(tree.path()));
    QSignalSpy changed(&watcher, &FolderWatcher::changed);
    for (int i = 0; i < 20; ++i)
        tree.create("burst" + std::to_string(i));
    QFile::remove(QFile::decodeName(tree.path("existing")));
    ASSERT_TRUE(changed.wait(10000));
    // The burst was over before the delay ran out: no second signal follows.
    EXPECT_FALSE(changed.wait(FolderWatcher::settleMs * 4));
    EXPECT_EQ(changed.size(), 1);
}

TEST(FolderWatcher, TheFolderItselfGoingAwayIsAChange) {
    TempTree tree{"sub/"};
    FolderWatcher watcher;
    ASSERT_TRUE(watcher.watch(tree.path("sub")));
    QSignalSpy changed(&watcher, &FolderWatcher::changed);
    ASSERT_TRUE(QDir(QFile::decodeName(tree.path("sub"))).removeRecursively());
    EXPECT_TRUE(changed.wait(10000));
}

TEST(FolderWatcher, AFileOrAMissingFolderCannotBeWatched) {
    TempTree tree{"file"};
    FolderWatcher watcher;
    EXPECT_FALSE(watcher.watch(tree.path("file")));
    EXPECT_FALSE(watcher.watch(tree.path("missing")));
    // Two refused calls must not leave the watcher thinking it is active.
    EXPECT_FALSE(watcher.isWatching());
}
