#pragma once

#include <QString>

#include <functional>

// The enabling rule of the window's commands, asked before a menu opens and
// before a key equivalent fires. Only whether the active panel shows a local
// folder matters: a command with a route (CommandRoutes) is offered on a
// server folder only when it has a branch for servers. Disconnect is offered
// on a server folder, or on a local folder of an ejectable volume (asked
// only then). The flat view is for local folders outside archives; while a
// panel shows one, Multi-Rename, which renames within one folder, is not
// offered.
namespace CommandRules {
struct ActivePanel {
    bool isLocal = true;
    std::function<bool()> onEjectableVolume = [] { return false; };
    bool insideArchive = false;
    bool flat = false;
};

bool isEnabled(const QString& command, const ActivePanel& active);
} // namespace CommandRules
