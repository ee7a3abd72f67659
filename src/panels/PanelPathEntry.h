#pragma once

#include "base/Location.h"

#include <QString>

#include <optional>

// What a path typed into a panel's path field leads to, seen from the folder
// the panel shows: a URL (reusing an open server session for its host), an
// absolute or "~" path (on the current server when the panel shows one), or
// a path relative to the current folder. Nothing for an empty or unusable
// entry.
namespace PanelPathEntry {
std::optional<Location> target(const QString& typed, const Location& current);
} // namespace PanelPathEntry
