#include "QtPrint.h"
#include "settings/DropSetting.h"
#include "settings/Notifier.h"
#include "settings/Preferences.h"
#include "settings/Settings.h"
#include "settings/ui/SettingsWindowController.h"

#include <QCheckBox>
#include <QComboBox>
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
    QTest::keyClick(choice, Qt::Key_Down);
    QTest::keyClick(choice, Qt::Key_Down);
    EXPECT_EQ(spy.count(), 2);
    EXPECT_EQ(Preferences::standard().value(QStringLiteral("plainDrop")).toString(),
              QStringLiteral("ask"));
    EXPECT_EQ(DropSetting::choice(), DropSetting::Choice::ask);
    DropSetting::set(DropSetting::Choice::copy);
    EXPECT_EQ(choice->currentText(), QStringLiteral("Always copy"));
    // Something this version does not know reads as the first choice.
    Preferences::standard().setValue(QStringLiteral("plainDrop"), QStringLiteral("sideways"));
    EXPECT_EQ(DropSetting::choice(), DropSetting::Choice::byVolume);
    DropSetting::set(DropSetting::Choice::byVolume);
}
