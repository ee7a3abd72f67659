/*
 * Tests for one mode after another and returns at the first match, so the order of the tests is
 * the precedence. The first three search the whole list, past any "--"; informationMode stops
 * there.
 */
#include "app/CommandLine.h"

namespace {

// The first "--help" or "--version" among the window's options, read the way
// the window reads them (see AppDelegate::openCommandLineFolders).
CommandLine::Mode informationMode(const QByteArrayList& arguments) {
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QByteArray& argument = arguments[i];
        if (argument == "--")
            break;
        if (argument == "--help")
            return CommandLine::Mode::help;
        if (argument == "--version")
            return CommandLine::Mode::version;
        // In "quorvane --snapshot --help", i goes from 1 to 2 here and the loop's own step then
        // ends the scan.
        if (argument == "--snapshot")
            ++i;
    }
    return CommandLine::Mode::window;
}

} // namespace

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
    // A trailing "--smb-shares" has no host and falls through to the window's options.
    if (at >= 0 && at + 1 < arguments.size()) {
        result.mode = Mode::smbShares;
        result.host = arguments.at(at + 1);
        if (at + 2 < arguments.size())
            result.user = arguments.at(at + 2);
        return result;
    }
    result.mode = informationMode(arguments);
    return result;
}
