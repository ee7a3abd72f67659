#include "window/ui/BrowseCommands.h"

#include "panels/PanelController.h"
#include "search/ui/FindWindowController.h"
#include "window/ui/FileCommands.h"
#include "window/ui/MainWindow.h"
#include "window/ui/MainWindowController.h"

#include <QPointer>

#include <memory>

namespace BrowseCommands {

void install(MainWindowController& w) {
    CommandRegistry& commands = w.commands();
    // One find window, made on first use and kept (with its criteria and
    // results) for the life of the main window, which owns it.
    auto finder = std::make_shared<QPointer<FindWindowController>>();
    commands.add(QStringLiteral("findFiles"), [&w, finder] {
        if (!FileCommands::requireLocal(w, QStringLiteral("Find")))
            return;
        if (!*finder) {
            *finder = new FindWindowController(w.window());
            QPointer<MainWindowController> window(&w);
            (*finder)->onGoTo = [window](const Location& file) {
                if (window)
                    window->reveal(file);
            };
        }
        (*finder)->show(w.active()->currentURL());
    });
    commands.add(QStringLiteral("showHotlist"), [&w] { w.active()->showPlaces(); });
    commands.add(QStringLiteral("showLeftPlaces"), [&w] { w.left()->showPlaces(); });
    commands.add(QStringLiteral("showRightPlaces"), [&w] { w.right()->showPlaces(); });
}
} // namespace BrowseCommands
