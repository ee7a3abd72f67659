/*
 * Opens the properties window with Alt+Return and changes modes, owner and group of real files
 * through its controls. The tests set known modes, open the window on the cursor item or the
 * marked items, click or type in fields looked up by name, and then read the result back from
 * disk. Apply runs as a background job, so applyAndWait() waits both for the job and for the
 * window's own report. Teardown closes the properties window before the main window's fixture
 * goes.
 */
#include "WindowFixture.h"

#include "attributes/ui/PropertiesWindow.h"
#include "panels/PanelController.h"
#include "window/ui/MainWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <map>
#include <string>

#include <sys/stat.h>

namespace {

class PropertiesTest : public WindowTest {
protected:
    void TearDown() override {
        // The window deletes itself some time after it is closed. QPointer turns null at that
        // moment, which gives the wait below something to watch without a dangling pointer.
        QPointer<PropertiesWindow> open(propertiesWindow());
        if (open) {
            open->close();
            EXPECT_TRUE(QTest::qWaitFor([&] { return open.isNull(); }, 10000));
        }
        WindowTest::TearDown();
    }

    static PropertiesWindow* propertiesWindow() { return shownWindow<PropertiesWindow>(); }

    // Alt+Return as the keyboard sends it to the panel table.
    PropertiesWindow* pressAltReturn() {
        // The key goes to whichever widget has the focus, so the panel table must hold it before
        // this is called.
        pressOnFocus(Qt::Key_Return, Qt::AltModifier);
        return propertiesWindow();
    }

    static Qt::CheckState state(PropertiesWindow* window, const char* box) {
        return field<QCheckBox>(window, box)->checkState();
    }

    void setMode(const char* relative, mode_t mode) {
        // A failed ASSERT leaves only this helper; the calling test runs on, already marked as
        // failed.
        ASSERT_EQ(::chmod(tree.path(relative).constData(), mode), 0) << relative;
    }

    mode_t modeOf(const char* relative) const {
        struct stat st;
        // lstat looks at a link itself and not at its target. On failure the result is a value
        // that no expected mode equals.
        if (::lstat(tree.path(relative).constData(), &st) != 0)
            return mode_t(-1);
        // Drops the file type and keeps the nine permission bits plus set-user-ID, set-group-ID
        // and sticky.
        return st.st_mode & 07777;
    }

    void applyAndWait(PropertiesWindow* properties) {
        auto* apply = field<QPushButton>(properties, "applyButton");
        ASSERT_TRUE(apply->isEnabled());
        QTest::mouseClick(apply, Qt::LeftButton);
        ASSERT_TRUE(waitForJobs());
        auto* status = field<QLabel>(properties, "status");
        // The end of the job is not enough: the window updates its fields and status afterwards,
        // and the callers read those fields.
        ASSERT_TRUE(
            QTest::qWaitFor([&] { return status->text() == QStringLiteral("Changed"); }, 10000))
            << status->text().toStdString();
    }
};

// The octal number follows the grid and the grid the number, on an item
// whose name is no UTF-8.
TEST_F(PropertiesTest, AltReturnShowsTheCursorItemWithGridAndOctalInStep) {
    tree.create({"left/\xff-name.txt=abc", "left/other.txt"});
    setMode("left/\xff-name.txt", 0640);
    openActive();
    cursorOn(window->left(), "\xff-name.txt");
    PropertiesWindow* properties = pressAltReturn();
    ASSERT_NE(properties, nullptr);
    // The display shows the undecodable byte as U+FFFD; the mode check at the end of the test
    // proves that the file is still reached by its real name.
    EXPECT_EQ(field<QLabel>(properties, "name")->text(), QString::fromUtf8("\uFFFD-name.txt"));
    EXPECT_EQ(field<QLabel>(properties, "type")->text(), QStringLiteral("File"));
    EXPECT_TRUE(field<QLabel>(properties, "size")->text().startsWith(QStringLiteral("3 bytes")));
    auto* octal = field<QLineEdit>(properties, "octal");
    EXPECT_EQ(octal->text(), QStringLiteral("0640"));
    // Apply stays disabled as long as nothing differs from the file.
    EXPECT_FALSE(field<QPushButton>(properties, "applyButton")->isEnabled());

    octal->selectAll();
    QTest::keyClicks(octal, QStringLiteral("4751"));
    // 4751 by digit: 4 is set-user-ID, 7 gives the owner everything, 5 gives the group read and
    // execute, 1 gives others execute. The map's keys are pointers, which is fine because it is
    // only walked through and never searched by text.
    const std::map<const char*, Qt::CheckState> expected{
        {"ownerRead", Qt::Checked},     {"ownerWrite", Qt::Checked},
        {"ownerExecute", Qt::Checked},  {"groupRead", Qt::Checked},
        {"groupWrite", Qt::Unchecked},  {"groupExecute", Qt::Checked},
        {"othersRead", Qt::Unchecked},  {"othersWrite", Qt::Unchecked},
        {"othersExecute", Qt::Checked}, {"setUserID", Qt::Checked},
        {"setGroupID", Qt::Unchecked},  {"sticky", Qt::Unchecked}};
    for (const auto& [box, wanted] : expected)
        EXPECT_EQ(state(properties, box), wanted) << box;

    QTest::mouseClick(field<QCheckBox>(properties, "groupWrite"), Qt::LeftButton);
    QTest::mouseClick(field<QCheckBox>(properties, "setUserID"), Qt::LeftButton);
    // Group write turns 5 into 7 and clearing set-user-ID turns 4 into 0, so 4751 becomes 0771.
    EXPECT_EQ(octal->text(), QStringLiteral("0771"));
    applyAndWait(properties);
    EXPECT_EQ(modeOf("left/\xff-name.txt"), mode_t(0771));
    EXPECT_EQ(octal->text(), QStringLiteral("0771")); // read back from the file
}

// Marked items that disagree show those bits partially checked; Apply
// changes only the bit the user set and leaves each item's others.
TEST_F(PropertiesTest, MixedModesChangeOnlyTheBitsTheUserChanged) {
    tree.create({"left/a", "left/b", "left/c", "left/unmarked"});
    // Chosen so that the bits differ in kind: owner write is set in all three, owner execute only
    // in c, group read in a and c, and others' read in none.
    setMode("left/a", 0640);
    setMode("left/b", 0600);
    setMode("left/c", 0751);
    setMode("left/unmarked", 0600);
    openActive();
    markInLeft({"a", "b", "c"});
    window->left()->focusTable();
    PropertiesWindow* properties = pressAltReturn();
    ASSERT_NE(properties, nullptr);
    EXPECT_EQ(field<QLabel>(properties, "name")->text(), QStringLiteral("3 items"));
    EXPECT_EQ(state(properties, "ownerWrite"), Qt::Checked);
    EXPECT_EQ(state(properties, "ownerExecute"), Qt::PartiallyChecked);
    EXPECT_EQ(state(properties, "groupRead"), Qt::PartiallyChecked);
    EXPECT_EQ(state(properties, "othersRead"), Qt::Unchecked);
    auto* octal = field<QLineEdit>(properties, "octal");
    // The first digit is 0 in all three files. The others differ, 6-6-7, 4-0-5 and 0-0-1, and each
    // shows as a question mark.
    EXPECT_EQ(octal->text(), QStringLiteral("0???"));
    // Bits that are mixed from the start do not count as a change, so there is nothing to apply
    // yet.
    EXPECT_FALSE(field<QPushButton>(properties, "applyButton")->isEnabled())
        << properties->change().mode.on << " " << properties->change().mode.off;

    // Others' read on for all; group read from mixed to clear; the rest stays.
    QTest::mouseClick(field<QCheckBox>(properties, "othersRead"), Qt::LeftButton);
    auto* groupRead = field<QCheckBox>(properties, "groupRead");
    // A box with three states may pass through checked on its way from partial to clear, so it is
    // clicked until it is clear.
    while (groupRead->checkState() != Qt::Unchecked)
        QTest::mouseClick(groupRead, Qt::LeftButton);
    EXPECT_EQ(state(properties, "othersRead"), Qt::Checked);
    EXPECT_EQ(octal->text(), QStringLiteral("0???")); // each digit still has a mixed bit
    applyAndWait(properties);
    // Each file keeps its own other bits: 0640 loses 040 and gains 004, giving 0604; 0600 only
    // gains 004; 0751 becomes 0715.
    EXPECT_EQ(modeOf("left/a"), mode_t(0604));
    EXPECT_EQ(modeOf("left/b"), mode_t(0604));
    EXPECT_EQ(modeOf("left/c"), mode_t(0715));
    EXPECT_EQ(modeOf("left/unmarked"), mode_t(0600));
}

// A folder's size comes from the background; Apply with "Also the files
// inside" gives them the shown mode, execute only where they had one.
TEST_F(PropertiesTest, AFolderIsMeasuredAndChangedWithWhatItHolds) {
    // The sizes after # add up to the 15 bytes expected below, and the two folders counted there
    // are box itself and sub.
    tree.create({"left/box/sub/", "left/box/a#10", "left/box/sub/run#5"});
    setMode("left/box", 0700);
    setMode("left/box/sub", 0700);
    setMode("left/box/a", 0600);
    setMode("left/box/sub/run", 0700);
    openActive();
    cursorOn(window->left(), "box");
    PropertiesWindow* properties = pressAltReturn();
    ASSERT_NE(properties, nullptr);
    auto* size = field<QLabel>(properties, "size");
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return size->text() == QStringLiteral("15 bytes in 2 files, 2 folders"); }, 10000))
        << size->text().toStdString();
    auto* octal = field<QLineEdit>(properties, "octal");
    octal->selectAll();
    QTest::keyClicks(octal, QStringLiteral("755"));
    // On its box: the row is wider than the box and its text.
    auto* intoFiles = field<QCheckBox>(properties, "intoFiles");
    QTest::mouseClick(intoFiles, Qt::LeftButton, {}, QPoint(6, intoFiles->height() / 2));
    ASSERT_TRUE(intoFiles->isChecked());
    applyAndWait(properties);
    // The shown mode is 0755. File a had no execute bit, so it gets 0644, while run had one and
    // gets the full 0755.
    EXPECT_EQ(modeOf("left/box"), mode_t(0755));
    EXPECT_EQ(modeOf("left/box/sub"), mode_t(0700)) << "the folders inside were not asked for";
    EXPECT_EQ(modeOf("left/box/a"), mode_t(0644));
    EXPECT_EQ(modeOf("left/box/sub/run"), mode_t(0755));
}

// Root picks the new owner and group from the lists; the others' items keep
// their mode.
TEST_F(PropertiesTest, RootGivesAnItemToTheOwnerAndGroupChosen) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root gives items away";
    tree.create({"left/mine=x"});
    setMode("left/mine", 0640);
    openActive();
    cursorOn(window->left(), "mine");
    PropertiesWindow* properties = pressAltReturn();
    ASSERT_NE(properties, nullptr);
    auto* owner = field<QComboBox>(properties, "owner");
    auto* group = field<QComboBox>(properties, "group");
    ASSERT_TRUE(owner->isEnabled());
    // findData gives -1 when no entry carries this ID, hence the check that follows.
    const int nobody = owner->findData(65534u);
    ASSERT_GE(nobody, 0) << "no user 65534 on this system";
    owner->setCurrentIndex(nobody);
    ASSERT_GT(group->count(), 1);
    // Takes an entry other than the current one, so that there is a real change of group to
    // verify.
    const int other = group->currentIndex() == 0 ? 1 : 0;
    // Read before Apply, because the lists are filled again afterwards and the same index may then
    // stand for another group.
    const unsigned wantedGroup = group->itemData(other).toUInt();
    group->setCurrentIndex(other);
    applyAndWait(properties);
    struct stat st;
    ASSERT_EQ(::lstat(tree.path("left/mine").constData(), &st), 0);
    EXPECT_EQ(st.st_uid, uid_t(65534));
    EXPECT_EQ(st.st_gid, gid_t(wantedGroup));
    EXPECT_EQ(st.st_mode & 07777, mode_t(0640));
    // After the reload the first entry is the item's current owner, so the selection has to be
    // back on index 0 and show the new ID.
    EXPECT_EQ(owner->currentText(), owner->itemText(0)); // read back: now the item's own
    EXPECT_TRUE(owner->currentText().endsWith(QStringLiteral("(65534)")));
}

} // namespace
