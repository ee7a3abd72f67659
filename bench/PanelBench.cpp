// quorvane-panel-bench: opens a folder in a real panel, as the window does,
// and reports how long navigate took up to the first painted frame, how much
// heap the open folder holds per entry beyond the names, and how long cursor
// moves and page scrolls take through it (see panels.sh).
#include "base/Location.h"
#include "files/FileItem.h"
#include "panels/PanelController.h"
#include "panels/PanelModel.h"
#include "panels/ui/PanelTableView.h"
#include "panels/ui/PanelView.h"
#include "settings/Preferences.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QTimer>

#include <algorithm>
#include <functional>

#include <cstdio>
#include <malloc.h>

namespace {
qint64 heapInUse() {
    malloc_trim(0);
    const struct mallinfo2 info = mallinfo2();
    // Large blocks (the item array) are mapped separately and counted apart.
    return qint64(info.uordblks + info.hblkhd);
}

void pressKey(QWidget* widget, Qt::Key key) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier);
    QApplication::sendEvent(widget, &release);
}
// Event-loop latency: a timer asks to run every millisecond; the longest
// gap between two of its runs while `operation` is carried out from the
// event loop is the longest time a click or key would have waited.
double longestStallMs(const std::function<void()>& operation, const std::function<bool()>& done) {
    QElapsedTimer clock;
    qint64 last = 0;
    qint64 longest = 0;
    QTimer probe;
    probe.setTimerType(Qt::PreciseTimer);
    probe.setInterval(1);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.nsecsElapsed();
        longest = std::max(longest, now - last);
        last = now;
    });
    clock.start();
    probe.start();
    QTimer::singleShot(0, operation);
    // Until the operation is over, then a quarter second more for its tail.
    QElapsedTimer settle;
    bool started = false;
    while (!started || settle.elapsed() < 250) {
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
        if (!started && clock.elapsed() > 10 && done()) {
            started = true;
            settle.start();
        }
    }
    const qint64 now = clock.nsecsElapsed();
    longest = std::max(longest, now - last);
    return double(longest) / 1e6;
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: quorvane-panel-bench DIR\n", stderr);
        return 2;
    }
    QApplication app(argc, argv);
    const QByteArray folder = QByteArray(argv[1]);

    // Without a delegate the panel's alerts go to standard error.
    PanelView view(QStringLiteral("left"));
    PanelController& panel = *view.controller();
    view.resize(900, 700);
    view.show();
    // An empty folder first, so that the window exists and is painted once.
    panel.navigate(Location::local("/"));
    QApplication::processEvents();
    view.tableView()->viewport()->repaint();

    const qint64 heapBefore = heapInUse();
    QElapsedTimer timer;
    timer.start();
    panel.navigate(Location::local(folder), std::nullopt, false, true);
    // The first rows are shown at once; the rest arrive in the background
    // and are sorted on a worker. Opening ends with the sorted rows painted.
    while (panel.isLoading() || panel.isSorting())
        QApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
    view.tableView()->viewport()->repaint();
    const double openSeconds = timer.nsecsElapsed() / 1e9;

    const PanelModel* model = panel.model();
    qint64 nameBytes = 0;
    for (const FileItem& item : model->allItems())
        nameBytes += item.name.size();
    const qint64 heapAfter = heapInUse();
    const qint64 entries = model->allItems().size();

    // Cursor moves and page scrolls, each followed by its repaint.
    QWidget* table = view.tableView();
    const int moves = 2000;
    timer.restart();
    for (int i = 0; i < moves; ++i) {
        pressKey(table, Qt::Key_Down);
        view.tableView()->viewport()->repaint();
    }
    const double moveMs = timer.nsecsElapsed() / 1e6 / moves;
    const int pages = 500;
    timer.restart();
    for (int i = 0; i < pages; ++i) {
        pressKey(table, Qt::Key_PageDown);
        view.tableView()->viewport()->repaint();
    }
    const double pageMs = timer.nsecsElapsed() / 1e6 / pages;
    timer.restart();
    pressKey(table, Qt::Key_End);
    view.tableView()->viewport()->repaint();
    const double endMs = timer.nsecsElapsed() / 1e6;

    // The same steps again from the event loop, probed: open, sort, mark all.
    panel.navigate(Location::local("/"));
    QApplication::processEvents();
    const double openStallMs =
        longestStallMs([&] { panel.navigate(Location::local(folder), std::nullopt, false, true); },
                       [&] {
                           return !panel.isLoading() && !panel.isSorting() &&
                                  panel.currentURL() == Location::local(folder);
                       });
    const double sortStallMs =
        longestStallMs([&] { panel.sortByColumn(2); }, [&] { return !panel.isSorting(); });
    const double markStallMs =
        longestStallMs([&] { panel.markAll(); }, [&] { return panel.model()->markedCount() > 0; });
    // The quick filter as typed: a plain text, a pattern, and cleared again.
    double filterStallMs = 0;
    for (const char* typed : {"5", "*5?", ""}) {
        filterStallMs =
            std::max(filterStallMs,
                     longestStallMs([&] { panel.setFilter(QString::fromLatin1(typed)); },
                                    [&] { return panel.filterText() == QLatin1String(typed); }));
    }

    std::printf("entries %lld\n", static_cast<long long>(entries));
    std::printf("open %.4f\n", openSeconds);
    std::printf("bytes_per_entry %.1f\n",
                entries ? double(heapAfter - heapBefore - nameBytes) / double(entries) : 0.0);
    std::printf("name_bytes_per_entry %.1f\n", entries ? double(nameBytes) / double(entries) : 0.0);
    std::printf("cursor_move_ms %.3f\npage_down_ms %.3f\nend_ms %.3f\n", moveMs, pageMs, endMs);
    std::printf("open_stall_ms %.1f\nsort_stall_ms %.1f\nmark_all_stall_ms %.1f\n", openStallMs,
                sortStallMs, markStallMs);
    std::printf("filter_stall_ms %.1f\n", filterStallMs);
    return model->count() == entries + 1 ? 0 : 1;
}
