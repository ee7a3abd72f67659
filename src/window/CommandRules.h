#pragma once

#include <QString>

#include <functional>

// The enabling rule of the window's commands, asked before a menu opens and
// before a key equivalent fires. Only whether the active panel shows a local
// folder matters: a command with a route (CommandRoutes) is offered on a
// server folder only when it has a branch for servers. Disconnect is offered
// on a server folder, or on a local folder of an ejectable volume (asked
// only then).
namespace CommandRules {
struct ActivePanel {
    bool isLocal = true;
    std::function<bool()> onEjectableVolume = [] { return false; };
};

bool isEnabled(const QString& command, const ActivePanel& active);
} // namespace CommandRules
