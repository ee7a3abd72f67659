/*
 * Sends mouse events to the title strip, the drop-down and a panel's table in a real window, and
 * checks the bar's mode, its highlight and the effect of the chosen commands. Points are computed
 * from the titles' and rows' own geometry, so the tests do not depend on fonts or widths. Commands
 * run from the event loop, so their effects are awaited with eventually().
 */
#include "MenuBarFixture.h"
#include "ScriptedHost.h"
#include "menubar/DropDownGeometry.h"
#include "menubar/ui/DropDownView.h"
#include "menubar/ui/DropPanel.h"
#include "menubar/ui/MenuBarView.h"
#include "panels/PanelController.h"
#include "panels/ui/PanelTableView.h"
#include "panels/ui/PanelView.h"
#include "settings/Preferences.h"
#include "settings/Settings.h"

#include <QApplication>
#include <QTest>

namespace {
using Mode = MenuBarModel::Mode;
using Idle = MenuBarModel::Idle;
using Selected = MenuBarModel::Selected;
using Open = MenuBarModel::Open;

// Titles shown: 0 Files, 1 Mark, 2 Commands, 3 Net, 4 Show, 5 Configuration.
constexpr int showMenu = 4;

// Adds the points to aim at. titleCenter is in the strip's coordinates and entryCenter in the
// drop-down's, so each has to be used with its own widget.
class MenuBarPointerTest : public MenuBarWindowTest {
protected:
    QPoint titleCenter(int index) const { return bar().view()->titleRect(index).center(); }
    // The middle of the drop-down's entry titled `title`.
    QPoint entryCenter(const QString& title) const {
        // The entries are those of the menu opened last, so the menu must be opened before asking
        // for a point.
        const QList<DropDownEntry>& entries = model().entries();
        for (int i = 0; i < entries.size(); ++i) {
            if (entries[i].item.title == title)
                return DropDownGeometry::rowRect(entries, i, bar().dropView()->width()).center();
        }
        // Marks the test as failed but lets it go on with the point (0, 0).
        ADD_FAILURE() << title.toStdString();
        return {};
    }
    // A point of the drop-down as the strip sees it (off the strip itself).
    QPoint onStrip(const QPoint& dropDownPoint) const {
        // While a button is held, the widget that was pressed keeps getting the mouse events, in
        // its own coordinates. A drag into the drop-down therefore reaches the strip as a point
        // outside it, converted here by way of the screen.
        return bar().view()->mapFromGlobal(bar().dropView()->mapToGlobal(dropDownPoint));
    }
    // A scrolling view receives its mouse events on the viewport, not on the view itself.
    QWidget* rightTable() const {
        return controller->view(controller->right())->tableView()->viewport();
    }
};
} // namespace

// mouseClick sends a press and a release. The press opens or closes the menu, and the release
// without a drag must not undo it.
TEST_F(MenuBarPointerTest, ClickingATitleOpensItAndClickingAgainClosesIt) {
    QTest::mouseClick(bar().view(), Qt::LeftButton, {}, titleCenter(showMenu));
    EXPECT_EQ(model().mode(), Mode(Open{showMenu}));
    EXPECT_TRUE(dropDownShown());
    EXPECT_EQ(model().highlighted(), std::nullopt);
    EXPECT_FALSE(model().showsMnemonics());
    QTest::mouseClick(bar().view(), Qt::LeftButton, {}, titleCenter(showMenu));
    EXPECT_EQ(model().mode(), Mode(Idle{}));
    EXPECT_FALSE(dropDownShown());
    // Outside every title the strip only dismisses.
    press(Qt::Key_F10);
    // Five pixels from the right end, beyond the last title.
    QTest::mouseClick(bar().view(), Qt::LeftButton, {}, QPoint(bar().view()->width() - 5, 12));
    EXPECT_EQ(model().mode(), Mode(Idle{}));
}

TEST_F(MenuBarPointerTest, HoverHighlightsAndAClickOnAnEntryChoosesIt) {
    // The entry toggles the setting, so the checks below hold only if it starts switched off.
    ASSERT_FALSE(Settings::isOn(Settings::showHidden, Preferences::standard()));
    QTest::mouseClick(bar().view(), Qt::LeftButton, {}, titleCenter(showMenu));
    const QPoint hidden = entryCenter(QStringLiteral("Show Hidden Files"));
    QTest::mouseMove(bar().dropView(), hidden);
    ASSERT_TRUE(model().highlighted());
    EXPECT_EQ(model().entries()[*model().highlighted()].item.title,
              QStringLiteral("Show Hidden Files"));
    // Over a separator nothing is highlighted.
    QTest::mouseMove(
        bar().dropView(),
        DropDownGeometry::rowRect(model().entries(), 2, bar().dropView()->width()).center());
    EXPECT_EQ(model().highlighted(), std::nullopt);
    // The pointer last rested on the separator, so the click itself has to find the entry under
    // it.
    QTest::mouseClick(bar().dropView(), Qt::LeftButton, {}, hidden);
    EXPECT_FALSE(dropDownShown());
    EXPECT_TRUE(
        eventually([] { return Settings::isOn(Settings::showHidden, Preferences::standard()); }));
    // The check mark shows the setting the next time the menu opens.
    QTest::mouseClick(bar().view(), Qt::LeftButton, {}, titleCenter(showMenu));
    EXPECT_TRUE(model().entries()[1].checked);
}

TEST_F(MenuBarPointerTest, PressOnATitleDragToAnEntryAndReleaseChoosesIt) {
    QTest::mousePress(bar().view(), Qt::LeftButton, {}, titleCenter(showMenu));
    ASSERT_TRUE(dropDownShown());
    const QPoint newTab = onStrip(entryCenter(QStringLiteral("New Tab")));
    QTest::mouseMove(bar().view(), newTab);
    ASSERT_TRUE(model().dragMoved());
    // Without a highlight this falls back to entry 0, Refresh, and the comparison fails instead of
    // reading an empty optional.
    EXPECT_EQ(model().entries()[model().highlighted().value_or(0)].item.title,
              QStringLiteral("New Tab"));
    QTest::mouseRelease(bar().view(), Qt::LeftButton, {}, newTab);
    EXPECT_FALSE(dropDownShown());
    EXPECT_TRUE(eventually([&] { return controller->left()->tabs().size() == 2; }));

    // Released back on the strip, the menu stays open.
    QTest::mousePress(bar().view(), Qt::LeftButton, {}, titleCenter(showMenu));
    // The point found earlier still fits, as the same menu opens under the same title.
    QTest::mouseMove(bar().view(), newTab);
    QTest::mouseMove(bar().view(), titleCenter(showMenu));
    QTest::mouseRelease(bar().view(), Qt::LeftButton, {}, titleCenter(showMenu));
    EXPECT_EQ(model().mode(), Mode(Open{showMenu}));
    EXPECT_EQ(controller->left()->tabs().size(), 2);
}

// A click outside an open menu only closes it; with a title merely
// selected it also reaches what it was aimed at.
TEST_F(MenuBarPointerTest, AClickOutsideClosesTheMenu) {
    QTest::mouseClick(bar().view(), Qt::LeftButton, {}, titleCenter(0));
    ASSERT_TRUE(dropDownShown());
    QTest::mouseClick(rightTable(), Qt::LeftButton, {}, QPoint(40, 10));
    EXPECT_FALSE(dropDownShown());
    EXPECT_EQ(model().mode(), Mode(Idle{}));
    // The left panel is still active, so the click that closed the menu never reached the right
    // table.
    EXPECT_EQ(controller->active(), controller->left());

    press(Qt::Key_F10);
    ASSERT_EQ(model().mode(), Mode(Selected{0}));
    QTest::mouseClick(rightTable(), Qt::LeftButton, {}, QPoint(40, 10));
    EXPECT_EQ(model().mode(), Mode(Idle{}));
    EXPECT_TRUE(eventually([&] { return controller->active() == controller->right(); }));
}

// Moves from a title to the empty end of the strip, where the mark has to go away again instead of
// staying on the last title.
TEST_F(MenuBarPointerTest, HoveringMarksTheTitleUnderThePointer) {
    QTest::mouseMove(bar().view(), titleCenter(1));
    EXPECT_EQ(bar().view()->hovered(), 1);
    QTest::mouseMove(bar().view(), QPoint(bar().view()->width() - 3, 12));
    EXPECT_EQ(bar().view()->hovered(), std::nullopt);
}
