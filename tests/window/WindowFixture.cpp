/*
 * Builds the main window that the window tests work on and gives them short ways to drive it.
 * SetUp() only creates the two folders; a test then calls open() or openActive(), and the other
 * helpers need the window made there. Jobs run in the fixture's own center, which TearDown() waits
 * for before it drops the window.
 */
#include "WindowFixture.h"

#include "panels/PanelController.h"
#include "panels/PanelModel.h"
#include "window/ui/MainWindow.h"

#include <QApplication>
#include <QTest>

void WindowTest::SetUp() {
    tree.create({"left/", "right/"});
}

// The wait comes first so that no job is still running when the window goes. It uses EXPECT, so
// the window is released even after a timeout.
void WindowTest::TearDown() {
    EXPECT_TRUE(waitForJobs());
    window.reset();
}

// The paths are compared right after navigate(), without waiting, so a panel must report its new
// folder at once.
void WindowTest::open(const QByteArray& left, const QByteArray& right) {
    window = std::make_unique<MainWindowController>(center);
    window->window()->show();
    window->left()->navigate(Location::local(tree.path(left)));
    window->right()->navigate(Location::local(tree.path(right)));
    window->left()->focusTable();
    ASSERT_EQ(window->left()->currentURL().path(), tree.path(left));
    ASSERT_EQ(window->right()->currentURL().path(), tree.path(right));
    window->panelDidBecomeActive(window->left());
}

void WindowTest::openActive() {
    open();
    window->installMainMenu();
    window->window()->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window->window()));
    // Sets the focus again, now that the window is active, so that keys sent by pressOnFocus()
    // start at the left table.
    window->left()->focusTable();
}

void WindowTest::pressOnFocus(Qt::Key key, Qt::KeyboardModifiers modifiers) {
    QWidget* focus = QApplication::focusWidget();
    ASSERT_NE(focus, nullptr);
    QTest::keyClick(focus, key, modifiers);
}

// An entry that is not listed gives a negative row, and the helper stops before it moves the
// cursor or changes the active panel.
void WindowTest::cursorOn(PanelController* panel, const char* name) {
    const int row = panel->model()->rowOf(QByteArray(name));
    ASSERT_GE(row, 0) << name;
    panel->moveCursor(row);
    panel->focusTable();
    window->panelDidBecomeActive(panel);
}

void WindowTest::markInLeft(std::initializer_list<const char*> names) {
    for (const char* name : names) {
        cursorOn(window->left(), name);
        window->left()->toggleMarkAtCursor(false);
    }
}

bool WindowTest::perform(const char* command) {
    return window->commands().perform(QString::fromUtf8(command));
}

// qWaitFor() keeps handling events while it polls. The result is false if jobs are left after 30
// seconds.
bool WindowTest::waitForJobs() {
    return QTest::qWaitFor([this] { return center.jobCount() == 0; }, 30000);
}

QStringList WindowTest::rows(PanelController* panel) const {
    QStringList names;
    const PanelModel* model = panel->model();
    for (int row = 0; row < model->count(); ++row)
        names << QString::fromUtf8(model->item(row).name);
    return names;
}
