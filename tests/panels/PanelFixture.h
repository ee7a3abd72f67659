#pragma once

#include "Printers.h"

#include "kit/TempTree.h"
#include "panels/ui/PanelDelegate.h"
#include "panels/ui/PanelViewController.h"

#include <QStringList>

#include <initializer_list>
#include <memory>

#include <gtest/gtest.h>

// Records what a panel asks of its window.
class RecordingDelegate : public PanelDelegate {
public:
    void panelDidBecomeActive(PanelViewController* panel) override { active = panel; }
    QMenu* panelContextMenu(PanelViewController*) override {
        ++contextMenus;
        return nullptr;
    }
    void paste(PanelViewController*, bool) override { ++pastes; }
    void panelDrop(const QList<Location>& urls, const Location& into, bool move) override {
        drops.append({urls, into, move});
    }
    void openRemote(const FileItem& item, const QString&) override { remoteOpened.append(item); }
    void showConnections(PanelViewController*) override {}
    void panelCursorDidChange(PanelViewController*) override { ++cursorChanges; }
    PanelViewController* otherPanel(PanelViewController*) override { return other; }

    PanelViewController* active = nullptr;
    PanelViewController* other = nullptr;
    int contextMenus = 0;
    int pastes = 0;
    int cursorChanges = 0;
    QList<FileItem> remoteOpened;
    struct Drop {
        QList<Location> urls;
        Location into;
        bool move = false;
    };
    QList<Drop> drops;
};

// A shown panel over a fixture tree, with alerts and desktop opening recorded
// instead of shown.
class PanelTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Creates the panel (after preferences have been arranged) and shows `folder`.
    void open(const QByteArray& folder);
    // The names of the rows, top to bottom, decoded.
    QStringList rowNames() const;
    int rowOf(const char* name) const;
    void key(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    QByteArray cursorName() const;

    TempTree tree;
    RecordingDelegate delegate;
    std::unique_ptr<PanelViewController> panel;
    QStringList alerts;
    QList<Location> desktopOpened;
};
