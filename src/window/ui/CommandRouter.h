#pragma once

#include "window/CommandRoute.h"

#include <QString>

#include <functional>

class CommandContext;
class CommandRegistry;
class PanelController;

// One run of a routed command: the panel whose folder it works in (the
// active panel, or the panel pasted into) and the other panel.
struct CommandRun {
    CommandContext& context;
    PanelController* panel;
    PanelController* other;
};

// What a routed command does, by the place of its run (CommandRoute::placeOf).
struct PlaceHandlers {
    using Handler = std::function<void(const CommandRun&)>;

    // Whether there is anything to act on; when not, the run ends at once,
    // before any refusal. None: there always is.
    std::function<bool(const CommandRun&)> ready = nullptr;
    Handler local = nullptr;
    // None: the read-only notice.
    Handler archive = nullptr;
    // None: the route's server refusal. Present exactly when the route says
    // the command is offered on servers.
    Handler server = nullptr;
};

// The one place that decides, for every command whose work depends on where
// its folders are, which of its handlers runs or what refusal is shown.
// Refusals go through the context's prompter.
class CommandRouter {
public:
    CommandRouter(CommandContext& context, CommandRegistry& commands);

    // Registers `command` with the registry; running it routes it along its
    // route (CommandRoutes::of) for the active panel. Throws
    // std::logic_error when the command has no route, when the handlers do
    // not fit it (a local handler always; a server handler exactly when the
    // route is offered on servers), and as CommandRegistry::add does for a
    // name that is taken.
    void add(const QString& command, PlaceHandlers handlers);

    // Runs `handlers` along `route` for the folder of `panel`.
    void run(const CommandRoute& route, const PlaceHandlers& handlers,
             PanelController* panel) const;

    // Where a panel's folder is.
    static CommandPlace placeOf(const PanelController& panel);

    CommandContext& context() const { return m_context; }

private:
    CommandContext& m_context;
    CommandRegistry& m_commands;
};
