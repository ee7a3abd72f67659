#include "window/ui/NavigationCommands.h"

#include "base/PathNames.h"
#include "panels/PanelController.h"
#include "window/ui/MainWindow.h"
#include "window/ui/MainWindowController.h"

#include <pwd.h>
#include <unistd.h>

namespace {
// Dot segments resolved and no trailing slash; server locations as they are.
Location standardized(const Location& location) {
    if (!location.isLocal())
        return location;
    return Location::local(PathNames::standardized(location.path()));
}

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
        const Location left = standardized(w.left()->currentURL());
        const Location right = standardized(w.right()->currentURL());
        w.left()->navigate(right);
        w.right()->navigate(left);
    });
    commands.add(QStringLiteral("targetEqualsSource"),
                 [&w] { w.other(w.active())->navigate(standardized(w.active()->currentURL())); });
    commands.add(QStringLiteral("goHome"),
                 [&w] { w.active()->navigate(Location::local(homeFolder())); });
    commands.add(QStringLiteral("goToPath"), [&w] { w.active()->editPath(); });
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
        for (PanelController* panel : {w.left(), w.right()}) {
            if (!panel->isLoading())
                panel->reload();
        }
    });
    commands.add(QStringLiteral("equalPanels"), [&w] { w.equalPanels(); });
}
} // namespace NavigationCommands
