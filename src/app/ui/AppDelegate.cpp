#include "app/ui/AppDelegate.h"

#include "app/ui/Snapshot.h"
#include "archives/Archiver.h"
#include "base/FileStatus.h"
#include "files/StaleTemporaries.h"
#include "jobs/JobCenter.h"
#include "menubar/ui/MenuBar.h"
#include "menubar/ui/MenuBarView.h"
#include "panels/PanelController.h"
#include "settings/EngineSetting.h"
#include "settings/Preferences.h"
#include "window/CommanderMenus.h"
#include "window/ui/AlertDialog.h"
#include "window/ui/MainWindow.h"
#include "window/ui/MainWindowController.h"
#include "window/ui/WindowIntrospection.h"

#include <QApplication>
#include <QThreadPool>
#include <QTimer>

#include <cstdlib>

#include <unistd.h>

AppDelegate::AppDelegate(QByteArrayList arguments)
    : AppDelegate(std::move(arguments), JobCenter::shared()) {}

AppDelegate::AppDelegate(QByteArrayList arguments, JobCenter& center)
    // exit, not quit: quit() first asks every window to close, and the main
    // window answers a close with this very termination request.
    : quit([] { QCoreApplication::exit(0); })
    , m_arguments(std::move(arguments))
    , m_center(center) {}

AppDelegate::~AppDelegate() = default;

void AppDelegate::applicationDidFinishLaunching() {
    // The private folders of instances that have ended without cleaning up
    // (they quit while jobs ran, or crashed). Instances still running, of
    // this user or any other, keep theirs.
    Archiver::cleanTemporaryFolders();
    // No update controller: on Linux the package manager updates the program.
    EngineSetting::apply(Preferences::standard());

    m_controller = std::make_unique<MainWindowController>(m_center);
    m_controller->commands().add(QStringLiteral("terminate"), [this] { requestTermination(); });
    m_controller->window()->closeRequested = [this] { requestTermination(); };
    m_controller->installMainMenu();
    // The in-window menu bar lies a layer above the window: it is made here
    // and handed to it. Its items are the same command entries as the main
    // menu's and run through the same registry.
    m_menuBar = std::make_unique<MenuBar>(m_controller->commands());
    m_menuBar->attach(m_controller->window());
    m_menuBar->setMenus(CommanderMenus::commanderMenus(true));
    m_controller->setInWindowMenuBar(m_menuBar->view());
    QList<Location> shown = {m_controller->left()->currentURL(),
                             m_controller->right()->currentURL()};
    for (const QByteArray& folder : openCommandLineFolders())
        shown.append(Location::local(folder));
    // Off the main thread: a killed unpack may have left a large tree.
    QThreadPool::globalInstance()->start([shown] {
        QList<QByteArray> done;
        for (const Location& folder : shown) {
            if (folder.isLocal() && !done.contains(folder.path()))
                StaleTemporaries::removeIn(folder.path());
            done.append(folder.path());
        }
    });
    if (const QByteArray path = qgetenv("QUORVANE_INTROSPECT"); !path.isEmpty())
        new WindowIntrospection(*m_controller, path); // owned by the controller

    MainWindow* window = m_controller->window();
    window->show();
    m_controller->equalPanels();
    window->raise();
    window->activateWindow();

    if (const std::optional<QByteArray> path = Snapshot::path(m_arguments)) {
        QTimer::singleShot(2000, this, [this, target = *path] {
            QCoreApplication::exit(Snapshot::write(m_controller->window(), target) ? 0 : 1);
        });
    }
}

QByteArrayList AppDelegate::openCommandLineFolders() {
    const std::optional<QByteArray> snapshot = Snapshot::path(m_arguments);
    // The first folder for the left panel, the second for the right, as
    // two folders name the two sides of a dual-panel manager's window.
    PanelController* const panels[] = {m_controller->left(), m_controller->right()};
    QByteArrayList opened;
    bool optionsEnded = false;
    for (qsizetype i = 1; i < m_arguments.size() && opened.size() < 2; ++i) {
        const QByteArray& argument = m_arguments[i];
        if (!optionsEnded && argument == "--") {
            optionsEnded = true;
            continue;
        }
        if (!optionsEnded && argument.startsWith('-')) {
            if (argument == "--snapshot" && snapshot)
                ++i; // its path is no folder to open
            continue;
        }
        if (FileStatus::isFolder(argument)) {
            QByteArray path = argument;
            if (!path.startsWith('/')) {
                char* here = ::getcwd(nullptr, 0);
                path = QByteArray(here ? here : "/") + '/' + path;
                std::free(here);
            }
            panels[opened.size()]->navigate(Location::local(path));
            opened.append(path);
        }
    }
    return opened;
}

AppDelegate::TerminateReply AppDelegate::applicationShouldTerminate() {
    const int count = m_center.jobCount();
    if (count == 0) {
        Archiver::cleanTemporaryFolders();
        return TerminateReply::now;
    }
    AlertForm alert;
    alert.message = count == 1
                        ? QStringLiteral("1 operation is still running")
                        : QString::number(count) + QStringLiteral(" operations are still running");
    alert.informativeText =
        QStringLiteral("Quitting stops them. Items already finished stay where they are.");
    alert.style = AlertForm::Style::critical;
    alert.addButton(QStringLiteral("Cancel and Quit"), {.destructive = true});
    alert.addButton(QStringLiteral("Cancel"));
    if (Alerts::run(alert, m_controller ? m_controller->window() : nullptr) != 0)
        return TerminateReply::cancel;
    // This instance's folder stays, and the next launch removes it: the jobs
    // may still be writing there when the program ends.
    m_terminating = true;
    m_center.cancelAll([this] { finishTermination(); });
    return TerminateReply::later;
}

void AppDelegate::requestTermination() {
    if (m_terminating)
        return; // already waiting for the jobs to end
    if (applicationShouldTerminate() == TerminateReply::now)
        finishTermination();
}

void AppDelegate::finishTermination() {
    m_terminating = true;
    if (m_controller)
        m_controller->saveFrame();
    quit();
}
