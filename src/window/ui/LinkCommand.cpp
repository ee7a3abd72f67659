#include "window/ui/LinkCommand.h"

#include "base/Error.h"
#include "files/LinkCreation.h"
#include "panels/PanelController.h"
#include "window/ui/AlertDialog.h"
#include "window/ui/CommandAlerts.h"
#include "window/ui/CommandContext.h"
#include "window/ui/CommandRouter.h"
#include "window/ui/Dialogs.h"
#include "window/ui/FileCommands.h"

#include <QFile>

#include <array>

namespace {

struct KindButton {
    const char* title;
    LinkCreation::Kind kind;
};

// In button order: the first answers Return. An absolute target keeps
// leading to the item wherever the link is moved, as Link Here does.
constexpr std::array<KindButton, 3> kindButtons{{
    {"Symbolic Link", LinkCreation::Kind::symbolicAbsolute},
    {"Relative Symbolic Link", LinkCreation::Kind::symbolicRelative},
    {"Hard Link", LinkCreation::Kind::hard},
}};

void createLink(const CommandRun& run) {
    PanelController* panel = run.panel;
    QWidget* window = run.context.window();
    if (CommandRouter::placeOf(*panel) == CommandPlace::archive) {
        // The archive's files are a private unpacked copy that goes when the
        // archive is left: a link to them would soon lead nowhere.
        CommandAlerts::notify(window, QStringLiteral("Cannot link into an archive"),
                              QStringLiteral("Unpack the item first, then link to it."));
        return;
    }
    const std::optional<FileItem> item = panel->cursorItem();
    if (!item || item->isParent)
        return;
    const Location folder = run.other->currentURL();

    AlertForm alert;
    alert.message = QStringLiteral("Create a link to ") + FileCommands::describe({item->name}) +
                    QStringLiteral(" in:");
    alert.informativeText = FileCommands::folderText(folder);
    alert.style = Alert::Style::question;
    for (const KindButton& button : kindButtons)
        alert.buttons << QString::fromUtf8(button.title);
    alert.buttons << QStringLiteral("Cancel");
    alert.field = AlertForm::Field::text;
    const QString proposed = QFile::decodeName(item->name);
    alert.fieldText = proposed;
    AlertDialog dialog(alert, window);
    dialog.exec();
    const std::optional<int> answer = dialog.answer();
    if (!answer || *answer >= int(kindButtons.size()))
        return;
    const QString typed = Dialogs::trimmed(dialog.fieldText());
    if (typed.isEmpty())
        return;
    // The proposed name as it was offered keeps its bytes, also when they
    // are not valid UTF-8.
    const QByteArray name = typed == proposed ? item->name : QFile::encodeName(typed);
    try {
        LinkCreation::make(item->url, folder, name, kindButtons[size_t(*answer)].kind);
    } catch (const Error& error) {
        CommandAlerts::notify(window, QStringLiteral("Cannot create the link"),
                              error.description());
        return;
    }
    if (!run.other->isLoading())
        run.other->reload(name);
    if (!panel->isLoading() && panel->currentURL() == folder)
        panel->reload();
}

} // namespace

namespace LinkCommand {
void install(CommandRouter& router) {
    router.add(QStringLiteral("createLink"), {.ready =
                                                  [](const CommandRun& run) {
                                                      const std::optional<FileItem> item =
                                                          run.panel->cursorItem();
                                                      return item && !item->isParent;
                                                  },
                                              .local = createLink});
}
} // namespace LinkCommand
