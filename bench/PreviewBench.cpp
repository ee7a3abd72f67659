// quorvane-preview-bench: the viewer open over a real panel while the cursor
// moves through a folder of mixed files (24-megapixel pictures, texts,
// PDFs), with an event-loop latency probe: a 2 ms timer whose late ticks
// show how long the main thread was held. Then the time from F3 to the first
// screen of a 4 GiB text file (see preview.sh).
#include "base/Location.h"
#include "panels/PanelController.h"
#include "panels/PanelModel.h"
#include "panels/ui/PanelTableView.h"
#include "panels/ui/PanelView.h"
#include "preview/ui/PreviewController.h"
#include "preview/ui/PreviewWindow.h"
#include "settings/Preferences.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
// Times every event the main thread dispatches (the outermost only, so a
// paint inside a queued call counts once) and keeps the slow ones, so a long
// gap of the probe can be told apart: which object, which event.
class TimedApplication : public QApplication {
public:
    using QApplication::QApplication;

    struct Step {
        double ms;
        double cpuMs; // of it, on the processor: the rest the thread waited
        QByteArray what;
    };
    std::vector<Step> slow;

    bool notify(QObject* receiver, QEvent* event) override {
        if (m_depth > 0)
            return QApplication::notify(receiver, event);
        ++m_depth;
        QElapsedTimer clock;
        clock.start();
        const double cpuBefore = threadCpuMs();
        const bool done = QApplication::notify(receiver, event);
        const double ms = double(clock.nsecsElapsed()) / 1e6;
        const double cpuMs = threadCpuMs() - cpuBefore;
        --m_depth;
        if (ms >= 10) {
            QByteArray what = QByteArray(receiver->metaObject()->className()) + " event " +
                              QByteArray::number(int(event->type()));
            if (const auto* viewer = qobject_cast<const PreviewWindow*>(receiver))
                what += " showing kind " + QByteArray::number(int(viewer->shownKind()));
            slow.push_back({ms, cpuMs, what});
        }
        return done;
    }

private:
    static double threadCpuMs() {
        timespec now{};
        ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
        return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
    }

    int m_depth = 0;
};

void writeBytes(const QByteArray& path, const QByteArray& bytes) {
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0 || ::write(fd, bytes.constData(), bytes.size()) != bytes.size())
        std::perror(path.constData());
    ::close(fd);
}

void makeFolder(const QByteArray& dir) {
    ::mkdir(dir.constData(), 0755);
    QImage image(6000, 4000, QImage::Format_RGB32); // 24 megapixels
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            line[x] = qRgb(x * 255 / 6000, y * 255 / 4000, (x ^ y) & 0xff);
    }
    QByteArray jpeg;
    QBuffer jpegBuffer(&jpeg);
    jpegBuffer.open(QIODevice::WriteOnly);
    image.save(&jpegBuffer, "JPEG", 90);
    QByteArray pdf;
    QBuffer pdfBuffer(&pdf);
    pdfBuffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&pdfBuffer);
        QPainter painter(&writer);
        for (int page = 0; page < 20; ++page) {
            if (page)
                writer.newPage();
            painter.drawText(300, 300, QStringLiteral("Page %1").arg(page + 1));
        }
    }
    QByteArray text;
    for (int line = 0; line < 20000; ++line)
        text += "a line of a log file, number " + QByteArray::number(line) + "\n";
    const QByteArray first = dir + "/000-image.jpg";
    writeBytes(first, jpeg);
    const QByteArray firstPdf = dir + "/001-doc.pdf";
    writeBytes(firstPdf, pdf);
    for (int i = 2; i < 200; ++i) {
        const QByteArray name = dir + "/" + QByteArray::number(i).rightJustified(3, '0');
        switch (i % 3) {
        case 0: // the same picture under another name: decoded again every time
            ::link(first.constData(), (name + "-image.jpg").constData());
            break;
        case 1:
            ::link(firstPdf.constData(), (name + "-doc.pdf").constData());
            break;
        default:
            writeBytes(name + "-log.txt", text);
        }
    }
}
} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fputs("usage: quorvane-preview-bench DIR\n", stderr);
        return 2;
    }
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    TimedApplication app(argc, argv);
    const QByteArray root = argv[1];
    const QByteArray mixed = root + "/mixed";
    makeFolder(mixed);
    Preferences defaults(QString::fromUtf8(root + "/prefs.ini"));

    PanelView view(QStringLiteral("left"), nullptr, &defaults);
    view.resize(800, 600);
    view.show();
    PanelController& panel = *view.controller();
    panel.navigate(Location::local(mixed));
    PreviewController preview([&panel] { return &panel; },
                              [&view](PanelController*) -> QWidget* { return view.tableView(); },
                              nullptr, &defaults);
    QObject::connect(&panel, &PanelController::cursorChanged, &preview,
                     &PreviewController::refreshPreview);
    int shownItems = 0;

    // The probe: how late each 2 ms tick comes, while the cursor moves on a
    // row every 40 ms. A loop of its own: QApplication::quit would close the
    // viewer too.
    QEventLoop loop;
    const auto ms = [](qint64 ns) { return double(ns) / 1e6; };
    const auto walk = [&](const char* what) {
        std::vector<qint64> gaps;
        QElapsedTimer clock;
        clock.start();
        qint64 last = 0;
        QTimer probe;
        probe.setTimerType(Qt::PreciseTimer);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            const qint64 now = clock.nsecsElapsed();
            gaps.push_back(now - last);
            last = now;
        });
        int row = 1;
        QTimer mover;
        QObject::connect(&mover, &QTimer::timeout, [&] {
            if (++row >= panel.model()->count()) {
                mover.stop();
                probe.stop();
                loop.quit();
                return;
            }
            panel.moveCursor(row);
        });
        app.slow.clear();
        last = clock.nsecsElapsed();
        probe.start(2);
        mover.start(40);
        loop.exec();
        if (preview.window())
            preview.window()->waitForBackgroundWork();
        std::sort(gaps.begin(), gaps.end());
        std::printf("cursor through %d mixed files %s: %zu probe ticks, longest gap %.1f ms, "
                    "99th percentile %.1f ms, median %.1f ms\n",
                    panel.model()->count() - 1, what, gaps.size(), ms(gaps.back()),
                    ms(gaps[gaps.size() * 99 / 100]), ms(gaps[gaps.size() / 2]));
        std::sort(app.slow.begin(), app.slow.end(),
                  [](const auto& a, const auto& b) { return a.ms > b.ms; });
        std::printf("  main-thread steps of 10 ms or more: %zu\n", app.slow.size());
        for (std::size_t i = 0; i < app.slow.size() && i < 6; ++i)
            std::printf("    %.1f ms (%.1f ms on the processor)  %s\n", app.slow[i].ms,
                        app.slow[i].cpuMs, app.slow[i].what.constData());
        return ms(gaps.back());
    };

    // The reference: the same walk with the viewer closed, the cost of the
    // panel alone on this machine as loaded as it is now.
    panel.moveCursor(1);
    const double alone = walk("with the viewer closed (reference)");
    panel.moveCursor(1);
    preview.viewFile();
    QObject::connect(preview.window(), &PreviewWindow::shown, &app, [&] { ++shownItems; });
    const double open = walk("with the viewer open");
    std::printf("  items shown on the way: %d; viewer open at the end: %s; longest gap "
                "open / closed: %.2f\n",
                shownItems, preview.isOpen() ? "yes" : "no", open / alone);
    preview.viewFile(); // closes

    // A 4 GiB text file, sparse after its first lines.
    const QByteArray bigDir = root + "/big";
    ::mkdir(bigDir.constData(), 0755);
    const QByteArray big = bigDir + "/huge.log";
    QByteArray head;
    for (int line = 0; line < 2000; ++line)
        head += "2026-12-18 17:00:00 an event of the service, number " + QByteArray::number(line) +
                "\n";
    writeBytes(big, head);
    if (::truncate(big.constData(), qint64(4) << 30) != 0)
        std::perror("truncate");
    panel.navigate(Location::local(bigDir));
    panel.moveCursor(panel.model()->rowOf("huge.log"));
    QElapsedTimer f3;
    QObject::connect(preview.window(), &PreviewWindow::shown, &app, [&] {
        std::printf("4 GiB text file: first screen %.1f ms after F3\n", ms(f3.nsecsElapsed()));
        loop.quit();
    });
    f3.start();
    preview.viewFile();
    loop.exec();
    preview.viewFile();
    return 0;
}
