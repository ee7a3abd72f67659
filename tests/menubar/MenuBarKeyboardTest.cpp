#include "MenuBarFixture.h"
#include "ScriptedHost.h"
#include "menubar/MenuMnemonics.h"
#include "menubar/ui/DropPanel.h"
#include "menubar/ui/MenuBarView.h"
#include "panels/PanelController.h"
#include "panels/PanelModel.h"
#include "panels/ui/PanelView.h"
#include "search/ui/FindWindowController.h"
#include "window/CommandRules.h"
#include "window/ui/MainWindow.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QSignalSpy>
#include <QTest>

namespace {
using Mode = MenuBarModel::Mode;
using Idle = MenuBarModel::Idle;
using Selected = MenuBarModel::Selected;
using Open = MenuBarModel::Open;
} // namespace

// The bar shows the menus whose commands are built, with the letters of
// the full table.
TEST_F(MenuBarWindowTest, TitlesAndTheirLetters) {
    QStringList shown;
    for (qsizetype i = 0; i < model().menus().size(); ++i) {
        const QString& title = model().menus()[i].title;
        shown << title + u':' + MenuMnemonics::letter(title, model().titleMnemonics()[i]);
    }
    EXPECT_EQ(shown, (QStringList{QStringLiteral("Files:f"), QStringLiteral("Mark:m"),
                                  QStringLiteral("Commands:c"), QStringLiteral("Net:n"),
                                  QStringLiteral("Show:s"), QStringLiteral("Configuration:o")}));
    EXPECT_TRUE(bar().view()->isVisible());
    EXPECT_FALSE(mainMenuBar()->isVisible());
}

TEST_F(MenuBarWindowTest, AltTappedAloneSelectsFilesAndAgainReturnsToIdle) {
    tapAlt();
    EXPECT_EQ(model().mode(), Mode(Selected{0}));
    EXPECT_TRUE(model().showsMnemonics());
    EXPECT_FALSE(dropDownShown());
    tapAlt();
    EXPECT_EQ(model().mode(), Mode(Idle{}));
    EXPECT_FALSE(model().showsMnemonics());

    // As an X server reports it: the release of Alt still carries Alt.
    QWidget* focus = QApplication::focusWidget();
    QKeyEvent down(QEvent::KeyPress, Qt::Key_Alt, Qt::NoModifier);
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
    QApplication::sendEvent(focus, &down);
    QApplication::sendEvent(focus, &up);
    EXPECT_EQ(model().mode(), Mode(Selected{0}));
}

TEST_F(MenuBarWindowTest, AltWithAnotherKeyInBetweenDoesNeither) {
    QWidget* focus = QApplication::focusWidget();
    QTest::keyPress(focus, Qt::Key_Alt);
    QTest::keyClick(focus, Qt::Key_Q, Qt::AltModifier); // no title's letter
    QTest::keyRelease(focus, Qt::Key_Alt);
    EXPECT_EQ(model().mode(), Mode(Idle{}));

    // Alt+letter of a title opens that menu at once, its first item highlighted.
    press(Qt::Key_S, Qt::AltModifier);
    EXPECT_EQ(model().mode(), Mode(Open{4}));
    EXPECT_TRUE(dropDownShown());
    ASSERT_TRUE(model().highlighted());
    EXPECT_EQ(model().entries()[*model().highlighted()].item.title, QStringLiteral("Refresh"));
}

TEST_F(MenuBarWindowTest, AltIsIgnoredWhileATextFieldIsEditedButF10Works) {
    QLineEdit* field = controller->view(controller->left())->pathField();
    field->setFocus();
    ASSERT_TRUE(eventually([&] { return QApplication::focusWidget() == field; }));
    tapAlt();
    EXPECT_EQ(model().mode(), Mode(Idle{}));
    // Alt+F goes to the field (which types it, as Linux line edits do).
    const QString before = field->text();
    press(Qt::Key_F, Qt::AltModifier);
    EXPECT_EQ(model().mode(), Mode(Idle{}));
    EXPECT_FALSE(dropDownShown());
    EXPECT_EQ(field->text(), before + u'f');
    press(Qt::Key_F10);
    EXPECT_EQ(model().mode(), Mode(Selected{0}));
    // Selected, the bar has the letters; the field keeps its text.
    press(Qt::Key_M);
    EXPECT_EQ(model().mode(), Mode(Open{1}));
    EXPECT_EQ(field->text(), before + u'f');
    EXPECT_EQ(QApplication::focusWidget(), field);
    press(Qt::Key_Escape);
    press(Qt::Key_Escape);
    EXPECT_EQ(model().mode(), Mode(Idle{}));
    EXPECT_EQ(QApplication::focusWidget(), field);
}

TEST_F(MenuBarWindowTest, ArrowsWrapAroundTitlesAndEntries) {
    press(Qt::Key_F10);
    const int last = int(model().menus().size()) - 1;
    press(Qt::Key_Left);
    EXPECT_EQ(model().mode(), Mode(Selected{last}));
    press(Qt::Key_Right);
    EXPECT_EQ(model().mode(), Mode(Selected{0}));
    press(Qt::Key_Down);
    EXPECT_EQ(model().mode(), Mode(Open{0}));
    EXPECT_EQ(model().highlighted(), 0);
    press(Qt::Key_Up);
    ASSERT_TRUE(model().highlighted());
    EXPECT_EQ(model().entries()[*model().highlighted()].item.title, QStringLiteral("Quit"));
    press(Qt::Key_Down);
    EXPECT_EQ(model().highlighted(), 0);
    press(Qt::Key_Left);
    EXPECT_EQ(model().mode(), Mode(Open{last}));
    press(Qt::Key_Right);
    EXPECT_EQ(model().mode(), Mode(Open{0}));
    // None of it reached the panel.
    EXPECT_EQ(controller->left()->cursorRow(), 0);
}

TEST_F(MenuBarWindowTest, ALetterMatchingOnlyADisabledEntryBeepsAndChoosesNothing) {
    // The active panel as if it showed a server: the local-only commands
    // are disabled.
    controller->commands().setEnabledRule(
        [](const QString& command) { return CommandRules::isEnabled(command, {false}); });
    QSignalSpy beeps(&bar(), &MenuBar::beeped);
    press(Qt::Key_F, Qt::AltModifier);
    ASSERT_EQ(model().mode(), Mode(Open{0}));
    press(Qt::Key_P); // Pack…
    EXPECT_EQ(beeps.count(), 1);
    EXPECT_EQ(model().mode(), Mode(Open{0}));
    QTest::qWait(50);
    EXPECT_EQ(QApplication::activeWindow(), controller->window()); // no dialog came up
    // An enabled entry's letter chooses: o, Copy Path.
    press(Qt::Key_O);
    EXPECT_EQ(beeps.count(), 1);
    EXPECT_EQ(model().mode(), Mode(Idle{}));
}

// Ctrl stands for Command: the key closes the menu and goes on to the
// main menu's key equivalent.
TEST_F(MenuBarWindowTest, CtrlRWhileOpenClosesItAndRefreshes) {
    press(Qt::Key_C, Qt::AltModifier);
    ASSERT_TRUE(dropDownShown());
    // Made behind the panel's back: only a refresh shows it this soon (a
    // local folder lists synchronously; the folder watcher needs the event
    // loop and 0.3 s).
    leftTree.create("new.txt=n");
    press(Qt::Key_R, Qt::ControlModifier);
    EXPECT_TRUE(names(controller->left()).contains(QStringLiteral("new.txt")));
    EXPECT_FALSE(dropDownShown());
    EXPECT_EQ(model().mode(), Mode(Idle{}));
}

// A key the bar takes never fires a key equivalent as well.
TEST_F(MenuBarWindowTest, KeysTakenByTheBarFireNoShortcut) {
    press(Qt::Key_C, Qt::AltModifier);
    QSignalSpy beeps(&bar(), &MenuBar::beeped);
    press(Qt::Key_F7, Qt::AltModifier); // Find Files…
    press(Qt::Key_U, Qt::AltModifier);  // no title's letter
    press(Qt::Key_Down);                // the panel's cursor stays
    EXPECT_EQ(beeps.count(), 2);
    QTest::qWait(100);
    EXPECT_EQ(controller->window()->findChild<FindWindowController*>(), nullptr);
    EXPECT_EQ(controller->left()->cursorRow(), 0);
    EXPECT_EQ(model().mode(), Mode(Open{2}));
    EXPECT_EQ(model().highlighted(), 1);
}

TEST_F(MenuBarWindowTest, ChoosingSendsTheCommandOnceTheDropDownIsGone) {
    ASSERT_EQ(controller->left()->tabs().size(), 1);
    press(Qt::Key_S, Qt::AltModifier);
    press(Qt::Key_N); // New Tab
    EXPECT_FALSE(dropDownShown());
    EXPECT_EQ(controller->left()->tabs().size(), 1); // on the next turn of the event loop
    EXPECT_TRUE(eventually([&] { return controller->left()->tabs().size() == 2; }));

    // Return on the highlighted entry, reached with the arrows.
    press(Qt::Key_F10);
    press(Qt::Key_Right);
    press(Qt::Key_Down); // Mark ▸ Mark All
    press(Qt::Key_Return);
    EXPECT_TRUE(eventually([&] { return controller->left()->model()->marks().size() == 3; }));
}

TEST_F(MenuBarWindowTest, TheDropDownNeverTakesTheKeyboard) {
    QWidget* focus = QApplication::focusWidget();
    press(Qt::Key_F, Qt::AltModifier);
    ASSERT_TRUE(dropDownShown());
    EXPECT_EQ(QApplication::activeWindow(), controller->window());
    EXPECT_EQ(QApplication::focusWidget(), focus);
    EXPECT_EQ(bar().panel()->windowType(), Qt::ToolTip);
    EXPECT_TRUE(bar().panel()->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_EQ(bar().panel()->parentWidget(), controller->window());
}
