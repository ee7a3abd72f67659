#pragma once

#include "base/Location.h"

class CommandRouter;
class QWidget;

// Opening a local file with an application of the desktop: the "openWith"
// command (the cursor item), and what Return does with a file.
namespace OpenWithCommands {
void install(CommandRouter& router);

// Opens `file` with the desktop's application for its type. Where the
// desktop has none (or cannot start it), says so and offers Open With….
void openFile(const Location& file, QWidget* window);
// Shows the chooser for `file` and starts the chosen application on it.
void chooseAndOpen(const Location& file, QWidget* window);
} // namespace OpenWithCommands
