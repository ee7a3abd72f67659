#pragma once

#include "base/Location.h"
#include "jobs/JobCenter.h"
#include "kit/TempTree.h"
#include "window/ui/MainWindowController.h"

#include <QStringList>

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
