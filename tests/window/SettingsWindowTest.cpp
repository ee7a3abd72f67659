#include "QtPrint.h"
#include "settings/Notifier.h"
#include "settings/Preferences.h"
#include "settings/Settings.h"
#include "settings/ui/SettingsWindowController.h"

#include <QCheckBox>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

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

TEST(SettingsWindow, AClickStoresExactlyThatOptionAndNotifiesOnce) {
    SettingsWindowController& controller = SettingsWindowController::shared();
    controller.showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.window()));
    QSignalSpy spy(&Notifier::shared(), &Notifier::settingsChanged);
    QTest::mouseClick(controller.checkbox(Settings::functionBar), Qt::LeftButton);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_FALSE(Settings::isOn(Settings::functionBar));
    EXPECT_EQ(Preferences::standard().value(QStringLiteral("functionBar")).toString(),
              QStringLiteral("false"));
    for (const QString& untouched : {QStringLiteral("showHidden"), QStringLiteral("windowMenu"),
                                     QStringLiteral("imageGallery")})
        EXPECT_FALSE(Preferences::standard().contains(untouched)) << untouched.toStdString();
    // Keyboard: Space toggles the focused box the same way.
    controller.checkbox(Settings::imageGallery)->setFocus();
    QTest::keyClick(controller.checkbox(Settings::imageGallery), Qt::Key_Space);
    EXPECT_TRUE(Settings::isOn(Settings::imageGallery));
    EXPECT_EQ(spy.count(), 2);
}

TEST(SettingsWindow, FollowsChangesMadeElsewhere) {
    SettingsWindowController& controller = SettingsWindowController::shared();
    controller.showWindow();
    EXPECT_FALSE(controller.checkbox(Settings::showHidden)->isChecked());
    Settings::set(Settings::showHidden, true);
    EXPECT_TRUE(controller.checkbox(Settings::showHidden)->isChecked());
    Settings::set(Settings::showHidden, false);
    EXPECT_FALSE(controller.checkbox(Settings::showHidden)->isChecked());
}

TEST(SettingsWindow, EscapeClosesIt) {
    SettingsWindowController& controller = SettingsWindowController::shared();
    controller.showWindow();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(controller.window()));
    controller.checkbox(Settings::showHidden)->setFocus();
    QTest::keyClick(controller.checkbox(Settings::showHidden), Qt::Key_Escape);
    EXPECT_FALSE(controller.window()->isVisible());
    EXPECT_FALSE(Settings::isOn(Settings::showHidden));
}

// The help under each box describes what the box changes in this program,
// with no outside program to compare to and no key that does nothing.
TEST(SettingsWindow, HelpTextsNameNoOtherProgramAndNoUnbuiltKeys) {
    for (const Settings::Option& option : Settings::options()) {
        EXPECT_FALSE(option.help.contains(QStringLiteral(" as in "))) << option.key.toStdString();
        EXPECT_FALSE(option.help.contains(QStringLiteral("F3"))) << option.key.toStdString();
    }
}
