#pragma once

#include "Printers.h"

#include "kit/TempTree.h"
#include "panels/PanelController.h"
#include "panels/PanelDelegate.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

#include <gtest/gtest.h>

// Records what a panel asks of its window, and answers archive passwords
// from a script.
class RecordingDelegate : public PanelDelegate {
public:
    void alert(const QString& message, const QString& informative) override {
        alerts.append(message + QLatin1Char('|') + informative);
    }
    std::optional<QString> archivePassword(const QString& archiveName, bool wrong) override {
        return passwordAnswer ? passwordAnswer(archiveName, wrong) : std::nullopt;
    }
    void openWithDesktop(const Location& file) override { desktopOpened.append(file); }
    void openRemote(const FileItem& item, const QString&) override { remoteOpened.append(item); }
    void panelDidBecomeActive(PanelController* panel) override { active = panel; }
    void panelContextMenu(PanelController*, const QPoint&) override { ++contextMenus; }
    void paste(PanelController*, bool) override { ++pastes; }
    void panelDrop(const QList<Location>& urls, const Location& into, bool move) override {
        drops.append({urls, into, move});
    }
    void panelLink(const QList<Location>& urls, const Location& into) override {
        links.append({urls, into, false});
    }
    void panelCursorDidChange(PanelController*) override { ++cursorChanges; }
    PanelController* otherPanel(PanelController*) override { return other; }

    // "message|informative" of every alert, in order.
    QStringList alerts;
    QList<Location> desktopOpened;
    // Answers the archive password prompts; without it every prompt is dismissed.
    std::function<std::optional<QString>(const QString& archiveName, bool wrong)> passwordAnswer;

    PanelController* active = nullptr;
    PanelController* other = nullptr;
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
    QList<Drop> links; // "move" unused
};

// A panel over a fixture tree, with alerts, password prompts and desktop
// opening answered by a RecordingDelegate. Here the panel has no view;
// PanelTest (PanelFixture.h) shows it in its widgets.
class PanelControllerTest : public ::testing::Test {
protected:
    void TearDown() override;

    // Creates the panel (after preferences have been arranged) and shows `folder`.
    void open(const QByteArray& folder);
    // Destroys the panel, as when the window closes.
    virtual void close();
    // What Return on the cursor row does (PanelTest presses the key).
    virtual void openAtCursor();
    // The names of the rows, top to bottom, decoded.
    QStringList rowNames() const;
    int rowOf(const char* name) const;
    QByteArray cursorName() const;

    TempTree tree;
    RecordingDelegate delegate;
    PanelController* panel = nullptr;
    QStringList& alerts = delegate.alerts;
    QList<Location>& desktopOpened = delegate.desktopOpened;

private:
    // The panel with id `id`, owned by the fixture.
    virtual PanelController* makePanel(const QString& id);

    std::unique_ptr<PanelController> m_owned;
};
