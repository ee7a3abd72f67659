/*
 * Writes a text description of both panels to a file after the window's state changes. Signals
 * from the panels, the window and the notifier start one shared timer, and its timeout calls
 * write, which takes the text from describe and replaces the file through a temporary one. The
 * object is a child of the window it refers to, so the window deletes it.
 */
#include "window/ui/WindowIntrospection.h"

#include "panels/PanelController.h"
#include "panels/PanelModel.h"
#include "settings/Notifier.h"
#include "settings/Settings.h"
#include "window/ui/MainWindowController.h"

#include <QTimer>

#include <cstdio>

namespace {
QByteArray panelLines(const QByteArray& id, const PanelController& panel) {
    QByteArrayList rows;
    for (int row = 0; row < panel.model()->count(); ++row)
        rows << panel.model()->item(row).name;
    QByteArrayList marks;
    for (const FileItem& item : panel.model()->markedItems())
        marks << item.name;
    const std::optional<FileItem> cursor = panel.cursorItem();
    // The id prefixes each key: for "left" with rows a and b, the third line is "leftRows=a/b".
    // Without a cursor item the Cursor line stays, with nothing after "=". Newlines in the notice
    // become spaces so that it keeps to one line.
    return id + "=" + panel.currentURL().path() + "\n" + id +
           "Cursor=" + (cursor ? cursor->name : QByteArray()) + "\n" + id +
           "Rows=" + rows.join('/') + "\n" + id + "Marks=" + marks.join('/') + "\n" + id +
           "Notice=" + panel.noticeText().toUtf8().replace('\n', ' ') + "\n";
}
} // namespace

WindowIntrospection::WindowIntrospection(MainWindowController& window, QByteArray path)
    : QObject(&window)
    , m_window(window)
    , m_path(std::move(path)) {
    // Coalesced: one write after a burst of changes, once the event loop is idle.
    auto* pending = new QTimer(this);
    pending->setSingleShot(true);
    pending->setInterval(50);
    connect(pending, &QTimer::timeout, this, &WindowIntrospection::write);
    // Starting a running timer restarts it, so the 50 ms count from the latest change: signals at
    // 0, 30 and 60 ms give one write at about 110 ms.
    auto later = [pending] { pending->start(); };
    for (PanelController* panel : {window.left(), window.right()}) {
        connect(panel, &PanelController::currentURLChanged, pending, later);
        connect(panel, &PanelController::cursorChanged, pending, later);
        connect(panel, &PanelController::statusChanged, pending, later);
        connect(panel, &PanelController::noticeChanged, pending, later);
    }
    connect(&window, &MainWindowController::activePanelChanged, pending, later);
    connect(&Notifier::shared(), &Notifier::settingsChanged, pending, later);
    // Gives a first description without waiting for a change.
    pending->start();
}

QByteArray WindowIntrospection::describe() const {
    return "active=" + QByteArray(m_window.active() == m_window.left() ? "left" : "right") +
           "\nhidden=" +
           QByteArray(Settings::isOn(Settings::showHidden, m_window.defaults()) ? "1" : "0") +
           "\n" + panelLines("left", *m_window.left()) + panelLines("right", *m_window.right());
}

void WindowIntrospection::write() const {
    // Whole or not at all: a reader never sees half a description.
    const QByteArray partial = m_path + ".partial";
    FILE* file = std::fopen(partial.constData(), "wb");
    if (!file)
        return;
    const QByteArray text = describe();
    const bool written =
        std::fwrite(text.constData(), 1, size_t(text.size()), file) == size_t(text.size());
    // fclose flushes the buffer and can fail by itself, so both results count. After a failure
    // there is no rename, and the previous description stays in place.
    if (std::fclose(file) == 0 && written)
        std::rename(partial.constData(), m_path.constData());
}
