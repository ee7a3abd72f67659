/*
 * Answers by the first rule that matches: an empty command and one without a route are enabled,
 * while multiRename is refused in a flat panel and otherwise falls through to its route lookup.
 */
#include "window/CommandRules.h"

#include "window/CommandRoutes.h"

namespace CommandRules {

bool isEnabled(const QString& command, const ActivePanel& active) {
    if (command.isEmpty())
        return true;
    if (command == QLatin1String("disconnect"))
        return !active.isLocal || active.onEjectableVolume();
    if (command == QLatin1String("flatView"))
        return active.isLocal && !active.insideArchive;
    if (command == QLatin1String("multiRename") && active.flat)
        return false;
    const std::optional<CommandRoute> route = CommandRoutes::of(command);
    return !route ||
           route->isOfferedAt(active.isLocal ? CommandPlace::local : CommandPlace::server);
}
} // namespace CommandRules
