#pragma once

#include "base/Location.h"
#include "jobs/JobCenter.h"
#include "kit/TempTree.h"
#include "window/ui/MainWindowController.h"

#include <QApplication>
#include <QStringList>
#include <QTest>
#include <QWidget>

#include <initializer_list>
#include <memory>
#include <string>

#include <gtest/gtest.h>

// A main window over a fixture tree: the left panel on "left", the right one
// on "right", the left one active, with a job center of its own.
class WindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Both panels show their folder; the left panel's table has the focus.
    void open(const QByteArray& left = "left", const QByteArray& right = "right");
    // open(), with the main menu installed (the keys live in its entries)
    // and the window active, for tests that press the program's keys.
    void openActive();
    // A key as the keyboard sends it to the widget with the focus.
    static void pressOnFocus(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // The shown top-level window of type T, or null.
    template <typename T>
    static T* shownWindow() {
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (auto* found = qobject_cast<T*>(widget); found && found->isVisible())
                return found;
        return nullptr;
    }
    // The top-level window of type T once it is shown (null after 10 s).
    template <typename T>
    static T* waitForWindow() {
        T* found = nullptr;
        (void)QTest::qWaitFor([&found] { return (found = shownWindow<T>()) != nullptr; }, 10000);
        return found;
    }
    // A window's child of type T by object name; a failure when absent.
    template <typename T>
    static T* field(const QWidget* window, const char* name) {
        T* found = window->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Puts the left panel's cursor on `name` (and makes that panel active).
    void cursorOn(PanelController* panel, const char* name);
    void markInLeft(std::initializer_list<const char*> names);
    bool perform(const char* command);
    // Waits until every job has ended.
    bool waitForJobs();
    QStringList rows(PanelController* panel) const;
    std::string read(const QByteArray& relative) const { return tree.read(relative); }
    bool exists(const QByteArray& relative) const { return tree.exists(relative); }

    TempTree tree;
    JobCenter center;
    std::unique_ptr<MainWindowController> window;
};
