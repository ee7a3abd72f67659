/*
 * Boils the places of both panels' folders down to one for the run, from which follow whether the
 * command is offered and what it says without a handler.
 */
#include "window/CommandRoute.h"

CommandPlace CommandRoute::placeOf(CommandPlace folder, CommandPlace other) const {
    if ((writesFolder && folder == CommandPlace::archive) ||
        (writesOther && other == CommandPlace::archive))
        return CommandPlace::archive;
    // The folder worked in counts without a flag, the other one only with usesOther. Copying from
    // a server into an archive never gets here: writesOther has already made it `archive`.
    if (folder == CommandPlace::server || (usesOther && other == CommandPlace::server))
        return CommandPlace::server;
    return CommandPlace::local;
}

bool CommandRoute::isOfferedAt(CommandPlace place) const {
    return place != CommandPlace::server || onServer;
}

std::optional<Alert> CommandRoute::refusalAt(CommandPlace place) const {
    switch (place) {
    case CommandPlace::local:
        return std::nullopt;
    case CommandPlace::archive:
        return readOnly();
    case CommandPlace::server:
        return serverRefusal;
    }
    // Reached only by a value outside the enumerators, since each case above returns.
    return std::nullopt;
}

Alert CommandRoute::localFoldersOnly(const QString& what) {
    Alert alert;
    alert.message = what + QStringLiteral(" works on local folders");
    alert.informativeText =
        QStringLiteral("Download the files first, or upload the result afterwards.");
    return alert;
}

Alert CommandRoute::readOnly() {
    Alert alert;
    alert.message = QStringLiteral("Archives are read-only");
    alert.informativeText =
        QStringLiteral("Copy files out of the archive with F5; changes cannot be saved into it.");
    return alert;
}
