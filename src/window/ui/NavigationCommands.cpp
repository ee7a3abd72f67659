#include "window/ui/NavigationCommands.h"

#include "panels/ui/PanelViewController.h"
#include "window/ui/MainWindow.h"
#include "window/ui/MainWindowController.h"

#include <QLineEdit>

#include <pwd.h>
#include <unistd.h>

namespace {
QByteArray homeFolder() {
    QByteArray home = qgetenv("HOME");
    if (home.isEmpty()) {
        if (const passwd* entry = ::getpwuid(::getuid()))
            home = QByteArray(entry->pw_dir);
    }
    return home.isEmpty() ? QByteArray("/") : home;
}
} // namespace

namespace NavigationCommands {

void install(MainWindowController& w) {
    CommandRegistry& commands = w.commands();
    commands.add(QStringLiteral("swapPanels"), [&w] {
        // Both locations first: the navigations below change them.
        const Location left = w.left()->currentURL().standardized();
        const Location right = w.right()->currentURL().standardized();
        w.left()->navigate(right);
        w.right()->navigate(left);
    });
    commands.add(QStringLiteral("targetEqualsSource"),
                 [&w] { w.other(w.active())->navigate(w.active()->currentURL().standardized()); });
    commands.add(QStringLiteral("goHome"),
                 [&w] { w.active()->navigate(Location::local(homeFolder())); });
    commands.add(QStringLiteral("goToPath"), [&w] {
        QLineEdit* field = w.active()->pathField();
        field->setFocus(Qt::ShortcutFocusReason);
        field->selectAll();
    });
    commands.add(QStringLiteral("goBack"), [&w] { w.active()->goBack(); });
    commands.add(QStringLiteral("goForward"), [&w] { w.active()->goForward(); });
    commands.add(QStringLiteral("goParent"), [&w] { w.active()->goUp(); });
    commands.add(QStringLiteral("newTab"), [&w] { w.active()->newTab(); });
    commands.add(QStringLiteral("closeTab"), [&w] {
        // The last tab is the window itself: closing it is closing the window.
        if (w.active()->tabs().size() < 2)
            w.window()->close();
        else
            w.active()->closeTab();
    });
    commands.add(QStringLiteral("nextTab"), [&w] { w.active()->cycleTab(1); });
    commands.add(QStringLiteral("previousTab"), [&w] { w.active()->cycleTab(-1); });
    commands.add(QStringLiteral("refresh"), [&w] {
        for (PanelViewController* panel : {w.left(), w.right()}) {
            if (!panel->isLoading())
                panel->reload();
        }
    });
    commands.add(QStringLiteral("equalPanels"), [&w] { w.equalPanels(); });
}
} // namespace NavigationCommands
