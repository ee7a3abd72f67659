/*
 * Builds the texts for --help and --version from literals and the AppInfo values; printing them is
 * left to the caller. The help text repeats facts set elsewhere, so they must change together: the
 * precedence in CommandLine::parse, the five seconds of runDiscover, the exit statuses of the
 * modes and the two-second delay in AppDelegate.
 */
#include "app/CommandLineHelp.h"

#include "app/AppInfo.h"

namespace CommandLineHelp {

// help2man reads the layout: the "Usage:" lines become the synopsis, the
// paragraph after them the description, a line ending in ":" a section, and
// an indented line starting with "-" an option, its text aligned after it.
QByteArray helpText() {
    // The delimiter "text" is needed: the help itself contains )" as in "N share(s)", which would
    // end a raw string without one. The summary is spliced between the two literals: the first
    // ends with a newline, so the summary starts a line of its own, and the second opens with the
    // full stop, so a summary ending in one would print two. Spaces and line breaks inside the
    // literals are printed as they stand, so the option columns are aligned here by hand.
    return QByteArray(R"text(Usage: quorvane [--snapshot FILE] [--] [FOLDER]...
  or:  quorvane --selftest
  or:  quorvane --discover
  or:  quorvane --smb-shares HOST [USER]
  or:  quorvane --help | --version
)text") + AppInfo::summary +
           R"text(.

Without a mode, quorvane opens its window: two panels side by side, each
with a cursor, marks, tabs and history, worked with the keyboard. The first
FOLDER that exists is shown in the left panel, the second in the right.

Modes (each prints plain lines to standard output and exits):
      --selftest         run the built-in self-check in temporary folders:
                         one line per check, then "N passed, N failed"; the
                         exit status is 0 when every check passed, else 1
      --discover         scan the local network for file servers for five
                         seconds; print one line per server (kind, name and
                         host:port, separated by tabs), then
                         "N server(s) found"
      --smb-shares HOST [USER]
                         list the shares of the SMB server HOST, one a line,
                         then "N share(s)"; when that fails, the last line
                         says why instead: "login refused", "login needed
                         (guest refused)" or "error: " and the error; the
                         exit status is 0 either way
      --help             print this help and exit
      --version          print the version number and exit

Options are whole, case-sensitive arguments. When several modes are given,
--selftest wins, then --discover, then the first --smb-shares followed by a
host, then whichever of --help and --version comes first.

Window options:
      --snapshot FILE    start as usual, write a PNG picture of the window to
                         FILE two seconds after launch and exit (status 1
                         when no picture could be written)
      --                 end of options: every later argument is a FOLDER,
                         even one whose name begins with "-"

Environment:
      WEXLO_SMB_PASSWORD
                         the password for --smb-shares; when it is not set,
                         the listing logs in as a guest
      WEXLO_SSH_OPTIONS  extra ssh options for SFTP servers, one per line,
                         each passed to the client as -o OPTION
      TERMINAL           the terminal program to open folders in; the
                         default is x-terminal-emulator

Files:
      ~/.config/quorvane/quorvane.conf
                         preferences and saved server connections (under
                         $XDG_CONFIG_HOME when it is set); passwords are
                         never written to it
)text";
}

// Starting from a QByteArray makes each + append; adding ' ' to a plain C string would move the
// pointer by 32 instead.
QByteArray versionText() {
    return QByteArray(AppInfo::name) + ' ' + AppInfo::version + '\n';
}

} // namespace CommandLineHelp
