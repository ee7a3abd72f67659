/*
 * Turns a set of handlers into one registered action that picks a handler by where the two panels'
 * folders are. The handlers are checked against the route at registration, so a mismatch throws
 * there and not when the user runs the command. The registered action looks up the active panel
 * each time it runs, while run can be called directly for another panel.
 */
#include "window/ui/CommandRouter.h"

#include "panels/PanelController.h"
#include "window/CommandRoutes.h"
#include "window/ui/CommandContext.h"
#include "window/ui/CommandRegistry.h"

#include <stdexcept>

CommandRouter::CommandRouter(CommandContext& context, CommandRegistry& commands)
    : m_context(context)
    , m_commands(commands) {}

void CommandRouter::add(const QString& command, PlaceHandlers handlers) {
    const std::optional<CommandRoute> route = CommandRoutes::of(command);
    const std::string name = command.toStdString();
    if (!route)
        throw std::logic_error("command " + name + " has no route");
    if (!handlers.local)
        throw std::logic_error("command " + name + " has no handler for local folders");
    if (bool(handlers.server) != route->onServer)
        throw std::logic_error("command " + name +
                               (route->onServer
                                    ? " is offered on servers without a handler there"
                                    : " has a server handler but is not offered there"));
    // Route and handlers are held by value, but the router by pointer: it must live as long as the
    // registered action can run.
    m_commands.add(command, [this, route = *route, handlers = std::move(handlers)] {
        run(route, handlers, m_context.active());
    });
}

void CommandRouter::run(const CommandRoute& route, const PlaceHandlers& handlers,
                        PanelController* panel) const {
    const CommandRun run{m_context, panel, m_context.other(panel)};
    if (handlers.ready && !handlers.ready(run))
        return;
    const CommandPlace place = route.placeOf(placeOf(*run.panel), placeOf(*run.other));
    const PlaceHandlers::Handler& handler = place == CommandPlace::local     ? handlers.local
                                            : place == CommandPlace::archive ? handlers.archive
                                                                             : handlers.server;
    // Without a handler the route may supply a refusal; if it has none for this place, the run
    // ends silently.
    if (handler) {
        handler(run);
        return;
    }
    if (const std::optional<Alert> refusal = route.refusalAt(place))
        m_context.prompter().present(*refusal);
}

CommandPlace CommandRouter::placeOf(const PanelController& panel) {
    // Tested first, so a panel inside an archive counts as archive whatever its URL says.
    if (panel.isInsideArchive())
        return CommandPlace::archive;
    return panel.currentURL().isLocal() ? CommandPlace::local : CommandPlace::server;
}
