/*
 * Drives the settings window through its widgets and through the setting setters, and checks that
 * widget, Preferences store and Notifier signal agree. Input goes one way, from a click or key to
 * a stored value with one settingsChanged each. Changes made through a setter must come back the
 * other way and show in the open window. Most tests share one controller and the standard store,
 * so a value that one of them writes can be seen by whatever runs later in the same process. One
 * test instead hands a store of its own to the windows it builds.
 */
#include "QtPrint.h"
#include "jobs/JobCenter.h"
#include "kit/TempTree.h"
#include "panels/PanelController.h"
#include "settings/DropSetting.h"
#include "settings/EngineSetting.h"
#include "settings/Notifier.h"
#include "settings/Preferences.h"
#include "settings/Settings.h"
#include "settings/VerifySetting.h"
#include "settings/ui/SettingsWindowController.h"
#include "tasks/WorkPool.h"
#include "window/ui/FunctionBar.h"
#include "window/ui/MainWindow.h"
#include "window/ui/MainWindowController.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTest>

#include <gtest/gtest.h>

// Needs a standard store without entries for these options, since the expected values are what the
// boxes show when nothing has been written. The position in the array is the tag, which is also
// cast to Settings::Index to look up the title, so a reordered option list needs a reordered
// array.
TEST(SettingsWindow, ShowsTheFallbacksWithNothingStored) {
    SettingsWindowController& controller = SettingsWindowController::shared();
    const bool expected[] = {false, true, true, true, true, false};
    for (int tag = 0; tag < 6; ++tag) {
        ASSERT_NE(controller.checkbox(tag), nullptr);
        EXPECT_EQ(controller.checkbox(tag)->isChecked(), expected[tag]) << tag;
        EXPECT_EQ(controller.checkbox(tag)->text(), Settings::option(Settings::Index(tag)).title);
    }
    EXPECT_EQ(controller.window()->windowTitle(), QStringLiteral("Settings"));
}

// The function bar option starts on, so one click turns it off and stores the text "false". The
// signal spy counts over the whole test: 1 after the click, 2 after the key press.
TEST(SettingsWindow, AClickStoresExactlyThatOptionAndNotifiesOnce) {
    SettingsWindowController& controller = SettingsWindowController::shared();
    controller.showWindow();
    // Simulated mouse input needs a window that is on screen, so the test stops here if it never
    // gets exposed.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.window()));
    QSignalSpy spy(&Notifier::shared(), &Notifier::settingsChanged);
    QTest::mouseClick(controller.checkbox(Settings::functionBar), Qt::LeftButton);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_FALSE(Settings::isOn(Settings::functionBar, Preferences::standard()));
    // Checks the stored text itself, because isOn() alone would not show in which form the value
    // was written.
    EXPECT_EQ(Preferences::standard().value(QStringLiteral("functionBar")).toString(),
              QStringLiteral("false"));
    for (const QString& untouched : {QStringLiteral("showHidden"), QStringLiteral("windowMenu"),
                                     QStringLiteral("imageGallery")})
        EXPECT_FALSE(Preferences::standard().contains(untouched)) << untouched.toStdString();
    // Keyboard: Space toggles the focused box the same way.
    controller.checkbox(Settings::imageGallery)->setFocus();
    QTest::keyClick(controller.checkbox(Settings::imageGallery), Qt::Key_Space);
    EXPECT_TRUE(Settings::isOn(Settings::imageGallery, Preferences::standard()));
    EXPECT_EQ(spy.count(), 2);
}

// No widget is touched here. The setter writes to the store, and the open window has to update its
// box in both directions without being shown again.
TEST(SettingsWindow, FollowsChangesMadeElsewhere) {
    SettingsWindowController& controller = SettingsWindowController::shared();
    controller.showWindow();
    EXPECT_FALSE(controller.checkbox(Settings::showHidden)->isChecked());
    Settings::set(Settings::showHidden, true, Preferences::standard());
    EXPECT_TRUE(controller.checkbox(Settings::showHidden)->isChecked());
    Settings::set(Settings::showHidden, false, Preferences::standard());
    EXPECT_FALSE(controller.checkbox(Settings::showHidden)->isChecked());
}

// The declaration order matters: locals are destroyed in reverse, so the controllers go before the
// job center, the store and the folder that holds own.conf. Both values stored beforehand differ
// from the fallbacks (hidden files on, function bar off), so a window that read the standard store
// would fail the first checks.
TEST(SettingsWindow, AWindowReadsAndWritesTheSettingsOfTheStoreItWasGiven) {
    TempTree tree({"folder/.dot", "folder/plain"});
    Preferences own(QString::fromUtf8(tree.path("own.conf")));
    Settings::set(Settings::showHidden, true, own);
    Settings::set(Settings::functionBar, false, own);
    JobCenter center;
    MainWindowController window(center, &own);
    window.installMainMenu();
    EXPECT_TRUE(window.left()->showHidden());
    EXPECT_TRUE(window.right()->showHidden());
    EXPECT_TRUE(window.functionBar()->isHidden());
    // Its commands write there as well; the program's store stays untouched.
    ASSERT_TRUE(window.commands().perform(QStringLiteral("toggleHidden")));
    EXPECT_FALSE(Settings::isOn(Settings::showHidden, own));
    EXPECT_FALSE(window.left()->showHidden());
    // Looks for the key and not for the value: the fallback is also false, so reading the option
    // could not tell an absent entry from one written here by mistake.
    EXPECT_FALSE(Preferences::standard().contains(Settings::option(Settings::showHidden).key));

    // A settings window on that store shows its values.
    SettingsWindowController settings(own);
    EXPECT_FALSE(settings.checkbox(Settings::showHidden)->isChecked());
    EXPECT_FALSE(settings.checkbox(Settings::functionBar)->isChecked());
    settings.checkbox(Settings::functionBar)->click();
    EXPECT_TRUE(Settings::isOn(Settings::functionBar, own));
    // This test never shows the main window, so isVisible() would be false whatever the setting.
    // isVisibleTo() asks whether the bar would appear once its window does.
    EXPECT_TRUE(window.functionBar()->isVisibleTo(window.window()));
}

// The order of the titles is part of what is tested, because the index picks the choice: 0 is by
// volume, 1 is copy and 2 is ask.
TEST(SettingsWindow, TheDropChoiceIsStoredAsPickedAndFollowsChangesMadeElsewhere) {
    SettingsWindowController& controller = SettingsWindowController::shared();
    controller.showWindow();
    QComboBox* choice = controller.dropChoice();
    ASSERT_NE(choice, nullptr);
    QStringList titles;
    for (int index = 0; index < choice->count(); ++index)
        titles << choice->itemText(index);
    EXPECT_EQ(titles,
              (QStringList{QStringLiteral("Move on the same volume, copy to another"),
                           QStringLiteral("Always copy"), QStringLiteral("Ask with a menu")}));
    EXPECT_EQ(choice->currentIndex(), 0);
    QSignalSpy spy(&Notifier::shared(), &Notifier::settingsChanged);
    choice->setFocus();
    // Each Down moves the selection by one row, from 0 to 1 to 2, and each step is stored at once.
    // That gives two signals, and "ask" is the value left in the store.
    QTest::keyClick(choice, Qt::Key_Down);
    QTest::keyClick(choice, Qt::Key_Down);
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(Preferences::standard().value(QStringLiteral("plainDrop")).toString(),
              QStringLiteral("ask"));
    EXPECT_EQ(DropSetting::choice(Preferences::standard()), DropSetting::Choice::ask);
    DropSetting::set(DropSetting::Choice::copy, Preferences::standard());
    EXPECT_EQ(choice->currentText(), QStringLiteral("Always copy"));
    // Something this version does not know reads as the first choice.
    Preferences::standard().setValue(QStringLiteral("plainDrop"), QStringLiteral("sideways"));
    // The unknown word was written straight to the store, past DropSetting::set(), which takes
    // only a Choice. Reading has to cope with it by falling back to by volume.
    EXPECT_EQ(DropSetting::choice(Preferences::standard()), DropSetting::Choice::byVolume);
    // Replaces the unknown word, so that the shared store ends with a valid choice.
    DropSetting::set(DropSetting::Choice::byVolume, Preferences::standard());
}

// The thread count lives in three places that must agree: the spin box, the stored number and the
// cap of WorkPool. Zero stands for automatic in all of them, and the box shows it as a word.
TEST(SettingsWindow, TheEngineThreadsAreStoredAppliedAndFollowChangesMadeElsewhere) {
    SettingsWindowController& controller = SettingsWindowController::shared();
    controller.showWindow();
    QSpinBox* threads = controller.engineThreads();
    ASSERT_NE(threads, nullptr);
    EXPECT_EQ(threads->value(), 0);
    EXPECT_EQ(threads->text(), QStringLiteral("Automatic"));
    QSignalSpy spy(&Notifier::shared(), &Notifier::settingsChanged);
    threads->setFocus();
    // Two steps up from 0 give 1 and then 2, each stored and signalled, and the cap has already
    // followed when it is read below.
    QTest::keyClick(threads, Qt::Key_Up);
    QTest::keyClick(threads, Qt::Key_Up);
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(Preferences::standard().value(QStringLiteral("engineThreads")).toInt(), 2);
    EXPECT_EQ(WorkPool::threadCap(), 2);
    // The setter alone must reach both the box and the pool; no apply() is called in between.
    EngineSetting::set(5, Preferences::standard());
    EXPECT_EQ(threads->value(), 5);
    EXPECT_EQ(WorkPool::threadCap(), 5);
    // What is no whole number from 1 up reads as automatic.
    for (const QVariant& stored : {QVariant(QStringLiteral("many")), QVariant(-4)}) {
        // Text that is no number and a negative number take the same way out: both read as 0, so
        // neither can become a thread count.
        Preferences::standard().setValue(QStringLiteral("engineThreads"), stored);
        EXPECT_EQ(EngineSetting::threads(Preferences::standard()), 0);
    }
    Preferences::standard().setValue(QStringLiteral("engineThreads"), 3);
    // The 3 was written directly to the store, so apply() is what has to carry it to the pool,
    // whose cap was last seen at 5.
    EngineSetting::apply(Preferences::standard());
    EXPECT_EQ(WorkPool::threadCap(), 3);
    // Goes back to automatic, which also lifts the cap that WorkPool holds for the whole process.
    EngineSetting::set(0, Preferences::standard());
    EXPECT_EQ(threads->text(), QStringLiteral("Automatic"));
    EXPECT_EQ(WorkPool::threadCap(), 0);
}

TEST(SettingsWindow, EscapeClosesIt) {
    SettingsWindowController& controller = SettingsWindowController::shared();
    controller.showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.window()));
    controller.checkbox(Settings::showHidden)->setFocus();
    // The key goes to the focused box and not to the window, so this covers Escape pressed while a
    // control has the focus. The box must not take it as a toggle, which the last check confirms.
    QTest::keyClick(controller.checkbox(Settings::showHidden), Qt::Key_Escape);
    EXPECT_FALSE(controller.window()->isVisible());
    EXPECT_FALSE(Settings::isOn(Settings::showHidden, Preferences::standard()));
}

// The help under each box describes what the box changes in this program,
// with no outside program to compare to.
TEST(SettingsWindow, HelpTextsNameNoOtherProgram) {
    // The spaces around the words keep the search from matching inside longer ones: "was in" does
    // not contain the searched text.
    for (const Settings::Option& option : Settings::options())
        EXPECT_FALSE(option.help.contains(QStringLiteral(" as in "))) << option.key.toStdString();
}

TEST(SettingsWindow, VerifyingCopiesIsOffUntilTickedAndFollowsChangesMadeElsewhere) {
    SettingsWindowController& controller = SettingsWindowController::shared();
    controller.showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.window()));
    QCheckBox* box = controller.verifyCopies();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->text(), QStringLiteral("Verify copied files"));
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(VerifySetting::isOn(Preferences::standard()));
    QSignalSpy spy(&Notifier::shared(), &Notifier::settingsChanged);
    // On the box and its short title, not the empty width of the row.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(Preferences::standard().value(QStringLiteral("verifyCopies")).toString(),
              QStringLiteral("true"));
    EXPECT_TRUE(VerifySetting::isOn(Preferences::standard()));
    // Turning it off through the setter tests the way back to the box, and leaves the shared store
    // with the option off.
    VerifySetting::set(false, Preferences::standard());
    EXPECT_FALSE(box->isChecked());
}

// Under a large font (or scale factor) the rows are taller than the screen:
// the window stays within the screen and the rows scroll, down to the last.
TEST(SettingsWindow, FitsTheScreenAndScrollsToItsLastRow) {
    QFont large = QApplication::font();
    large.setPointSize(30);
    // The font is set for the whole application before the window is shown, so the rows are
    // already tall when its size is checked.
    QApplication::setFont(large);
    SettingsWindowController& controller = SettingsWindowController::shared();
    controller.showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.window()));
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The frame includes the title bar, and the available area leaves out the desktop's panels, so
    // the whole window has to fit.
    EXPECT_LE(controller.window()->frameGeometry().height(), screen.height());
    auto* scroll = controller.window()->findChild<QScrollArea*>();
    ASSERT_NE(scroll, nullptr);
    QSpinBox* last = controller.engineThreads();
    ASSERT_NE(last, nullptr);
    // Without a scroll bar all rows would fit, and the checks below would pass without proving
    // that scrolling works.
    EXPECT_TRUE(scroll->verticalScrollBar()->isVisible()) << "the rows fit: the test shows nothing";
    scroll->ensureWidgetVisible(last);
    // Takes the lowest pixel row of the spin box, in viewport coordinates. With a height of 40
    // that is y = 39, as 40 would already lie below the widget. Testing the top edge would accept
    // a row that is cut off.
    const QPoint inView = last->mapTo(scroll->viewport(), QPoint(0, last->height() - 1));
    EXPECT_TRUE(scroll->viewport()->rect().contains(inView));
    controller.window()->close();
}
