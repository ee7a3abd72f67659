/*
 * Picks the run mode by testing the switches in order of precedence and returning at the first
 * match.
 */
#include "app/CommandLine.h"

CommandLine CommandLine::parse(const QByteArrayList& arguments) {
    CommandLine result;
    if (arguments.contains("--selftest")) {
        result.mode = Mode::selftest;
        return result;
    }
    if (arguments.contains("--discover")) {
        result.mode = Mode::discover;
        return result;
    }
    const qsizetype at = arguments.indexOf("--smb-shares");
    if (at >= 0 && at + 1 < arguments.size()) {
        result.mode = Mode::smbShares;
        // "--smb-shares nas guest" gives host "nas" and user "guest"; further arguments are
        // ignored.
        result.host = arguments.at(at + 1);
        if (at + 2 < arguments.size())
            result.user = arguments.at(at + 2);
    }
    return result;
}
