/*
 * Checks how CommandLine::parse turns an argument list into a mode, a host and a user. Each test
 * is a table of named cases run through the same three comparisons. The first covers the order
 * among --selftest, --discover, --smb-shares and the plain window; the second adds --help and
 * --version, which yield to those three modes.
 */
#include "app/CommandLine.h"

#include <gtest/gtest.h>

using Mode = CommandLine::Mode;

TEST(CommandLine, ModePrecedence) {
    struct Case {
        const char* name;
        QByteArrayList arguments;
        Mode mode;
        QByteArray host;
        QByteArray user;
    };
    // --smb-shares takes the next arguments as they are: followed by "a", "--smb-shares" and "b",
    // it gives host "a" and user "--smb-shares", and "b" is ignored. With nothing after it, it
    // chooses no mode. Host and user stay empty when another mode wins, as in the row where "h" is
    // given but --selftest decides.
    const Case cases[] = {
        {"nothing", {"quorvane"}, Mode::window, {}, {}},
        {"selftest", {"quorvane", "--selftest"}, Mode::selftest, {}, {}},
        {"selftest beats discover",
         {"quorvane", "--discover", "--selftest"},
         Mode::selftest,
         {},
         {}},
        {"selftest beats smb", {"q", "--smb-shares", "h", "--selftest"}, Mode::selftest, {}, {}},
        {"discover beats smb", {"q", "--smb-shares", "host", "--discover"}, Mode::discover, {}, {}},
        {"smb host only", {"q", "--smb-shares", "nas"}, Mode::smbShares, "nas", {}},
        {"smb host and user",
         {"q", "--smb-shares", "nas", "ann", "extra"},
         Mode::smbShares,
         "nas",
         "ann"},
        {"smb last starts window",
         {"q", "--snapshot", "x.png", "--smb-shares"},
         Mode::window,
         {},
         {}},
        {"first smb counts",
         {"q", "--smb-shares", "a", "--smb-shares", "b"},
         Mode::smbShares,
         "a",
         "--smb-shares"},
        {"case sensitive", {"q", "--SELFTEST", "--Discover"}, Mode::window, {}, {}},
        {"whole arguments", {"q", "--selftest=1", "x--discover"}, Mode::window, {}, {}},
        {"argument zero is scanned", {"--selftest"}, Mode::selftest, {}, {}},
    };
    for (const Case& c : cases) {
        const CommandLine parsed = CommandLine::parse(c.arguments);
        // The row's name is printed with a failure, and EXPECT, unlike ASSERT, lets the remaining
        // rows run.
        EXPECT_EQ(parsed.mode, c.mode) << c.name;
        EXPECT_EQ(parsed.host, c.host) << c.name;
        EXPECT_EQ(parsed.user, c.user) << c.name;
    }
}

// --help and --version come after every other mode, and only as options of
// the window's: not after "--", not as the file of --snapshot, not as the
// executable's own name.
TEST(CommandLine, HelpAndVersionComeLast) {
    struct Case {
        const char* name;
        QByteArrayList arguments;
        Mode mode;
        QByteArray host;
        QByteArray user;
    };
    // Position matters here. "--snapshot --help" uses up --help as the file name, while
    // "--snapshot a.png --help" leaves it an option. A --version before "--" counts, and a --help
    // after it does not. Argument zero is skipped for --help, although the first table expects
    // --selftest to be found there.
    const Case cases[] = {
        {"help", {"q", "--help"}, Mode::help, {}, {}},
        {"version", {"q", "--version"}, Mode::version, {}, {}},
        {"the first of the two wins", {"q", "--version", "--help"}, Mode::version, {}, {}},
        {"either order", {"q", "x", "--help", "--version"}, Mode::help, {}, {}},
        {"selftest beats help", {"q", "--help", "--selftest"}, Mode::selftest, {}, {}},
        {"discover beats version", {"q", "--version", "--discover"}, Mode::discover, {}, {}},
        {"smb beats help", {"q", "--help", "--smb-shares", "nas"}, Mode::smbShares, "nas", {}},
        {"smb takes --help as its user",
         {"q", "--smb-shares", "nas", "--help"},
         Mode::smbShares,
         "nas",
         "--help"},
        {"smb last leaves help", {"q", "--help", "--smb-shares"}, Mode::help, {}, {}},
        {"after -- it is a folder", {"q", "--", "--help"}, Mode::window, {}, {}},
        {"help before --", {"q", "--version", "--", "--help"}, Mode::version, {}, {}},
        {"the snapshot's file", {"q", "--snapshot", "--help"}, Mode::window, {}, {}},
        {"after the snapshot's file", {"q", "--snapshot", "a.png", "--help"}, Mode::help, {}, {}},
        {"argument zero is the program", {"--help"}, Mode::window, {}, {}},
        {"whole and case-sensitive",
         {"q", "--Help", "--version=1", "-h", "-v", "help"},
         Mode::window,
         {},
         {}},
    };
    for (const Case& c : cases) {
        const CommandLine parsed = CommandLine::parse(c.arguments);
        EXPECT_EQ(parsed.mode, c.mode) << c.name;
        // Host and user are compared here too, so the row with --help after "nas" shows it ending
        // up as the user.
        EXPECT_EQ(parsed.host, c.host) << c.name;
        EXPECT_EQ(parsed.user, c.user) << c.name;
    }
}
