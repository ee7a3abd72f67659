#pragma once

#include <QString>

class CommandRouter;

// "Pack…" (Alt+F5) and "Unpack…" (Alt+F9) on local folders. Packing writes a
// new archive whose format follows from the typed name. Unpacking extracts
// each archive into a hidden staging folder inside the destination, then
// moves what came out into place with an ordinary move job, so name
// conflicts get the usual question.
namespace PackCommands {
void install(CommandRouter& router);

// The writable extensions as the dialogs show them: joined by two spaces.
QString extensionList();
} // namespace PackCommands
