#pragma once

#include "jobs/Alert.h"

#include <QString>

#include <optional>

// Where a folder is, as the commands tell places apart: a local folder, the
// private unpacked copy of an archive (local, but nothing may be written into
// it), or a folder on a server.
enum class CommandPlace { local, archive, server };

// How a command depends on where its folders are: which of the two panels'
// folders it reads and writes, and whether it has a branch for server
// folders. Every such command is routed by its route in one place (the
// window's CommandRouter), so a refusal reads the same wherever it comes
// from, and a command gains a place by getting a handler for it.
struct CommandRoute {
    // It writes the folder it works in: the folder of its items, or the one
    // pasted into.
    bool writesFolder = false;
    // The other panel's folder takes part: a destination, or a second folder
    // that must be reachable.
    bool usesOther = false;
    // It writes the other panel's folder.
    bool writesOther = false;
    // It has a branch for server folders, and so is offered while the active
    // panel shows one.
    bool onServer = false;
    // What it says when a run reaches a server folder that it has no branch
    // for; none: it ends without a word.
    std::optional<Alert> serverRefusal;

    // The place of a run, from the place of the folder it works in and that
    // of the other panel's folder. A folder it writes inside an archive makes
    // it `archive` (which wins: nothing is written there, wherever else it
    // goes); else a folder it uses on a server makes it `server`; else it is
    // `local`, also where it only reads an archive's copy.
    CommandPlace placeOf(CommandPlace folder, CommandPlace other) const;
    // Whether it is offered while the active panel's folder is at `place`.
    // An archive's copy counts as local, so that a refusal can say why.
    bool isOfferedAt(CommandPlace place) const;
    // What a run at `place` says when the command has no handler there: the
    // read-only notice in an archive, serverRefusal on a server.
    std::optional<Alert> refusalAt(CommandPlace place) const;

    // "<what> works on local folders", for the commands that need both
    // folders local.
    static Alert localFoldersOnly(const QString& what);
    // "Archives are read-only".
    static Alert readOnly();
};
