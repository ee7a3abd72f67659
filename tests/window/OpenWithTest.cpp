/*
 * Runs the Open With command from menu or key press to started application. A fake desktop offers
 * two entries that share one recording shell script, and the tests compare the arguments that
 * script wrote down with the ones expected. One entry takes a path (%f) and the other a URL (%u),
 * which matters for a name that is not valid UTF-8. Menus and dialogs are answered from timers, so
 * each script must be set up before the action that opens its menu or dialog.
 */
#include "AlertScript.h"
#include "FakeDesktop.h"
#include "QtPrint.h"
#include "WindowFixture.h"

#include "kit/Eventually.h"
#include "panels/PanelController.h"
#include "panels/PanelModel.h"
#include "panels/ui/PanelTableView.h"
#include "panels/ui/PanelView.h"
#include "window/ui/MainWindow.h"
#include "window/ui/OpenWithDialog.h"

#include <QAction>
#include <QApplication>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {
// Picks `title` in the Open With chooser when it comes up and presses Open;
// records the titles it listed, top to bottom.
class ChooserScript {
public:
    explicit ChooserScript(QString title)
        : m_title(std::move(title)) {
        m_poll.setInterval(20);
        // The lambda holds `this`; the connection ends with m_poll, which is a member, so no tick
        // can reach a destroyed object.
        QObject::connect(&m_poll, &QTimer::timeout, [this] { poll(); });
        m_poll.start();
    }
    QStringList listed;
    bool answered = false;

private:
    void poll() {
        auto* dialog = qobject_cast<OpenWithDialog*>(QApplication::activeModalWidget());
        // The cast gives null while no modal widget is up and also for another kind of dialog,
        // such as an alert, so the poll simply tries again at the next tick.
        if (!dialog || answered)
            return;
        // Set before the click, because the timer goes on ticking and a later tick must not answer
        // a second time. It is also set when the title turns out to be missing, so it says that
        // the chooser came up, not that an application was started.
        answered = true;
        QListWidget* list = dialog->list();
        // Headings are rows as well, so `listed` holds "Other Applications" next to the
        // application names.
        for (int row = 0; row < list->count(); ++row)
            listed << list->item(row)->text();
        const QList<QListWidgetItem*> found = list->findItems(m_title, Qt::MatchExactly);
        if (found.isEmpty()) {
            // Without the title the dialog is dismissed, so that the test goes on to fail its
            // checks instead of waiting on an open dialog.
            dialog->reject();
            return;
        }
        list->setCurrentItem(found.first());
        QTest::mouseClick(dialog->openButton(), Qt::LeftButton);
    }
    QString m_title;
    QTimer m_poll;
};

// Chooses `title` in the panel's context menu when it opens.
void chooseInContextMenu(const QString& title) {
    // On the heap because this function returns before the menu opens; the timer deletes itself
    // once it has found a popup menu.
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, title] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu)
            return;
        // Stopped before the key press: the chosen action may open a dialog with its own event
        // loop, and a further tick there could act on another popup. deleteLater is needed because
        // this lambda, with its captures, is still running as the timer's slot.
        timer->stop();
        timer->deleteLater();
        for (QAction* action : menu->actions()) {
            if (action->text() == title) {
                menu->setActiveAction(action);
                QTest::keyClick(menu, Qt::Key_Return);
                return;
            }
        }
        // No action has the title: closing the menu lets the code that opened it go on.
        menu->close();
    });
    timer->start();
}
} // namespace

class OpenWithTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        desktop = std::make_unique<FakeDesktop>();
        // Writes each argument it is given on a line of its own, into `out`.
        recorder = desktop.get()->tree.path("record.sh");
        out = desktop->tree.path("arguments");
        // The lines go to a ".part" file that is renamed when complete, so recorded() can read the
        // file as soon as the final name exists. The quoted "$@" keeps an argument with spaces
        // whole: --open and "a b.txt" give two lines.
        FakeDesktop::write(recorder,
                           "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '" +
                               out.toStdString() + ".part' && mv '" + out.toStdString() +
                               ".part' '" + out.toStdString() + "'\n",
                           true);
        // Declares text/plain, so this entry is expected first for a .txt file; the next one
        // declares image/png. Both run the same script and differ in their field code.
        desktop->entry("first", "recorder.desktop",
                       "Name=Recorder\nExec=\"" + recorder.toStdString() +
                           "\" --open %f\nMimeType=text/plain;\n");
        desktop->entry("first", "url-recorder.desktop",
                       "Name=URL Recorder\nExec=\"" + recorder.toStdString() +
                           "\" %u\nMimeType=image/png;\n");
    }
    void TearDown() override {
        WindowTest::TearDown();
        // Released after the base's teardown, so the fake desktop is still there while the window
        // is taken down.
        desktop.reset();
    }

    // The arguments the recorder was started with, once it has run.
    QStringList recorded() {
        // A recorder that never ran gives an empty list after the wait, which shows up as a
        // mismatch in the caller's comparison.
        if (!eventually([this] { return QFile::exists(QFile::decodeName(out)); }))
            return {};
        QFile file(QFile::decodeName(out));
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // The script ends each argument with a newline, so the split would leave an empty last
        // part. Skipping empty parts also means that an empty argument would not show here.
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    std::unique_ptr<FakeDesktop> desktop;
    QByteArray recorder;
    QByteArray out;
};

TEST_F(OpenWithTest, TheContextMenusOpenWithStartsTheChosenApplicationOnTheFile) {
    // The name holds a shell command substitution: if a shell expanded it, the argument would
    // change and `touch x` would run.
    tree.create({"left/notes $(touch x).txt=hello"});
    open();
    cursorOn(window->left(), "notes $(touch x).txt");
    ChooserScript chooser(QStringLiteral("Recorder"));
    chooseInContextMenu(QStringLiteral("Open With…"));
    window->panelContextMenu(window->left(), window->window()->geometry().center());
    ASSERT_TRUE(eventually([&] { return chooser.answered; }));
    // value(0) gives an empty string for an empty list, so a chooser without rows fails the check
    // rather than crashing.
    EXPECT_EQ(chooser.listed.value(0), QStringLiteral("Recorder")) << "the type's own first";
    EXPECT_TRUE(chooser.listed.contains(QStringLiteral("Other Applications")));
    EXPECT_EQ(recorded(), (QStringList{QStringLiteral("--open"),
                                       QFile::decodeName(tree.path("left/notes $(touch x).txt"))}))
        << "the path as one argument, no shell between";
    EXPECT_FALSE(exists("left/x"));
}

TEST_F(OpenWithTest, ANameThatIsNotUtf8ReachesAnApplicationThatTakesUrls) {
    // \xff cannot occur in UTF-8, so the name has to be handled as raw bytes all the way; it would
    // not survive a conversion to QString and back as UTF-8.
    FakeDesktop::write(tree.path("left/pic\xff.png"), "\x89PNG\r\n\x1a\n");
    open();
    cursorOn(window->left(), "pic\xff.png");
    ChooserScript chooser(QStringLiteral("URL Recorder"));
    ASSERT_TRUE(perform("openWith"));
    ASSERT_TRUE(chooser.answered);
    // Fully encoded, the byte 0xFF becomes %FF, so the URL carries the exact name in plain ASCII.
    const QString url =
        Location::local(tree.path("left/pic\xff.png")).toUrl().toString(QUrl::FullyEncoded);
    EXPECT_TRUE(url.endsWith(QStringLiteral("/left/pic%FF.png"))) << url.toStdString();
    EXPECT_EQ(recorded(), QStringList{url});
}

TEST_F(OpenWithTest, ReturnOnAFileWithoutAnApplicationSaysSoAndOffersOpenWith) {
    // The length is given because the content starts with a zero byte; built from the bare
    // literal, the string would be empty.
    FakeDesktop::write(tree.path("left/blob.qzx"), std::string("\x00\x01\x02\x03", 4));
    open();
    cursorOn(window->left(), "blob.qzx");
    AlertScript alerts;
    // Return leads to the alert first, and its Open With… button then brings up the chooser, so
    // both scripts have to be waiting before the key press.
    alerts.press(QStringLiteral("Open With…"));
    ChooserScript chooser(QStringLiteral("Recorder"));
    QTest::keyClick(window->view(window->left())->tableView(), Qt::Key_Return);
    ASSERT_TRUE(eventually([&] { return chooser.answered; }));
    ASSERT_EQ(alerts.seen.size(), 1);
    EXPECT_TRUE(
        alerts.seen[0].startsWith(QStringLiteral("No application is set to open “blob.qzx”|")))
        << alerts.seen[0].toStdString();
    EXPECT_TRUE(alerts.seen[0].contains(QStringLiteral("application/octet-stream")));
    EXPECT_EQ(alerts.forms[0].buttons,
              (QStringList{QStringLiteral("Open With…"), QStringLiteral("Cancel")}));
    EXPECT_EQ(chooser.listed.value(0), QStringLiteral("Other Applications"))
        << "no application for the type: all of them, under their heading";
    EXPECT_EQ(recorded(), (QStringList{QStringLiteral("--open"),
                                       QFile::decodeName(tree.path("left/blob.qzx"))}));
}

TEST_F(OpenWithTest, AnApplicationThatTakesPathsIsNotHandedAMangledName) {
    FakeDesktop::write(tree.path("left/pic\xff.png"), "\x89PNG\r\n\x1a\n");
    open();
    cursorOn(window->left(), "pic\xff.png");
    AlertScript alerts;
    ChooserScript chooser(QStringLiteral("Recorder")); // takes %f: paths, not URLs
    ASSERT_TRUE(perform("openWith"));
    ASSERT_TRUE(chooser.answered);
    // No answer was queued, yet the alert is recorded and counted.
    ASSERT_EQ(alerts.seen.size(), 1);
    // Matched only up to the odd byte, so the test does not depend on how that byte is displayed.
    EXPECT_TRUE(alerts.seen[0].startsWith(QStringLiteral("Cannot open “pic")))
        << alerts.seen[0].toStdString();
    EXPECT_TRUE(alerts.seen[0].endsWith(QStringLiteral(
        "|“Recorder” takes file names that must be valid UTF-8, and this one is not.")))
        << alerts.seen[0].toStdString();
}
