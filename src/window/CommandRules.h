#pragma once

#include <QString>

#include <functional>

// The enabling rule of the window's commands, asked before a menu opens and
// before a key equivalent fires. Only whether the active panel shows a local
// folder matters (and, for Disconnect, whether that folder lies on an
// ejectable volume, asked only then).
namespace CommandRules {
struct ActivePanel {
    bool isLocal = true;
    std::function<bool()> onEjectableVolume = [] { return false; };
};

bool isEnabled(const QString& command, const ActivePanel& active);
} // namespace CommandRules
