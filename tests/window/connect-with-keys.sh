#!/bin/bash
# The real program on a virtual display, driven by keys only: Ctrl+K opens
# the connection list, a new connection to a private sshd is typed in (with a
# local folder for the other panel), the unknown host key is accepted and the
# password typed into the login question. Then, in the server folder: F5
# downloads a file, F5 from the local panel uploads one, Shift+F6 renames,
# F7 makes a folder and F8 deletes it; Ctrl+Shift+K leaves the server. Checks
# what the program wrote on both sides: the saved connection, the recorded
# host key, the shared SSH connection and the files.
set -euo pipefail

exe=$1
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/../kit/real-display.sh"
display_session connect
root=$work
session_cleanup() { "$here/../servers/sshd-stop.sh" "$root/sshd" >/dev/null 2>&1; }
unset SSH_AUTH_SOCK

if ! "$here/../servers/sshd-start.sh" "$root/sshd" >"$root/sshd.log" 2>&1 || [ ! -f "$root/sshd/server.env" ]; then
    [ "${CI:-}" = true ] && { cat "$root/sshd.log" >&2; exit 1; }
    echo "no sshd: skipped"
    exit 77
fi
port=$(sed -n 's/^PORT=//p' "$root/sshd/server.env")
user=$(sed -n 's/^USER=//p' "$root/sshd/server.env")
server=$(sed -n 's/^HOME=//p' "$root/sshd/server.env")
# One file on each side, so that End puts the cursor on it.
printf 'from the server\n' > "$server/from-server.txt"
chown "$user:" "$server/from-server.txt"
local_folder=$root/local
mkdir -p "$local_folder"
printf 'from here\n' > "$local_folder/from-here.txt"

# within TRIES COMMAND...: every 0.1 s until COMMAND succeeds, quietly.
within() {
    local tries=$1
    shift
    for _ in $(seq "$tries"); do
        if "$@"; then return 0; fi
        sleep 0.1
    done
    return 1
}
titled() { xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }
not_titled() { ! titled "$1"; }
known() { grep -q "^\[127.0.0.1\]:$port " "$XDG_CACHE_HOME/wexlo/known_hosts" 2>/dev/null; }
# Gives the keyboard to the program's newest window titled like $1 (not the main window).
focus_dialog() {
    local w
    w=$(xdotool search --onlyvisible --pid "$pid" --name "$1" 2>/dev/null | grep -vx "$main" | tail -n 1) || return 1
    [ -n "$w" ] || return 1
    xdotool windowactivate --sync "$w" >/dev/null 2>&1 || return 1
    [ "$(xdotool getactivewindow 2>/dev/null)" = "$w" ]
}
# The same for an alert, told from the modal wait's small window (84 high),
# which carries the same title while the program talks to the server (the
# smallest question is some 100 high).
focus_alert() {
    local w HEIGHT
    for w in $(xdotool search --onlyvisible --pid "$pid" --name "^Quorvane$" 2>/dev/null | grep -vx "$main"); do
        eval "$(xdotool getwindowgeometry --shell "$w" | grep '^HEIGHT=')"
        if [ "${HEIGHT:-0}" -gt 92 ]; then
            xdotool windowactivate --sync "$w" >/dev/null 2>&1 || return 1
            [ "$(xdotool getactivewindow 2>/dev/null)" = "$w" ]
            return
        fi
    done
    return 1
}
shared() { ls "$XDG_CACHE_HOME/wexlo" | grep -qv -e '^askpass.sh$' -e '^known_hosts$'; }

QUORVANE_INTROSPECT="$state" "$exe" >"$root/out.log" 2>&1 &
pid=$!
# The main window by its title; the first start may be slow on a busy machine.
main_window() { xdotool search --onlyvisible --pid "$pid" --name "^Quorvane" >/dev/null 2>&1; }
eventually main_window
main=$(xdotool search --onlyvisible --pid "$pid" --name "^Quorvane" | head -n 1)
xdotool windowfocus --sync "$main"

xdotool key ctrl+k
eventually titled "^Connect to Server"
eventually focus_dialog "^Connect to Server"
# From the (empty) list to "New Connection…": Connect is disabled.
xdotool key Tab space
eventually titled "^New Connection"
eventually focus_dialog "^New Connection"
xdotool type "127.0.0.1"
xdotool key Tab ctrl+a
xdotool type "$port"
xdotool key Tab ctrl+a
xdotool type "$user"
# Password and remote folder stay empty; then the local folder.
xdotool key Tab Tab Tab
xdotool type "$local_folder"
xdotool key Return
eventually not_titled "^New Connection"
saved() { grep -qs "127.0.0.1" "$XDG_CONFIG_HOME"/quorvane/*.conf; }
eventually saved
# The new row is selected: Return connects.
xdotool key Return
eventually not_titled "^Connect to Server"
# The host key question.
eventually focus_alert
if known; then fail "the key was recorded before the answer"; fi
xdotool key Return
eventually titled "^Log in to 127.0.0.1"
eventually focus_dialog "^Log in to"
known || fail "the accepted key was not recorded"
sed -n 's/^PASSWORD=//p' "$root/sshd/server.env" | tr -d '\n' | xdotool type --file -
xdotool key Return
eventually not_titled "^Log in to"
eventually shared

# keys_until LINE KEYS...: the keys, again while the window does not show LINE
# (the panel may still be reading its folder when they come).
keys_until() {
    local line=$1 _
    shift
    for _ in $(seq 20); do
        xdotool key "$@"
        if within 30 state_has -xF -- "$line"; then return 0; fi
    done
    fail "the window does not show $line after: $*"
}
# A question shown over the main window has the keyboard; the window
# manager gives it the focus itself, and when it has not (yet), it is given.
question() { dialog_focused || focus_alert; }
# asking KEYS...: the keys, again while no question shows (a key that comes
# while the program is still busy with the step before may be lost).
asking() {
    local _
    for _ in $(seq 20); do
        xdotool key "$@"
        if within 30 question; then return 0; fi
    done
    fail "no question after: $*"
}
only_main() { [ "$(windows)" -eq 1 ]; }
same() { cmp -s "$1" "$2"; }
gone() { [ ! -e "$1" ]; }
is_folder() { [ -d "$1" ]; }
renamed() { [ -f "$server/renamed.txt" ] && gone "$server/from-server.txt"; }

# The server folder is on the left and active; the local folder on the right.
expect_line "left=$server"
expect_line "right=$local_folder"
expect_line "active=left"
eventually titled "^Quorvane$"
keys_until "leftCursor=from-server.txt" End
asking F5
xdotool key Return
eventually same "$local_folder/from-server.txt" "$server/from-server.txt"

# The local panel now holds the download too: "from-here.txt" is the row
# after "..".
xdotool key Tab
expect_line "active=right"
keys_until "rightCursor=from-here.txt" Home Down
asking F5
xdotool key Return
eventually same "$server/from-here.txt" "$local_folder/from-here.txt"
[ "$(stat -c %U "$server/from-here.txt")" = "$user" ] || fail "the upload is not the server user's"

# Back on the server: "from-server.txt" sorts last.
xdotool key Tab
expect_line "active=left"
keys_until "leftCursor=from-server.txt" End
xdotool key shift+F6 ctrl+a
xdotool type "renamed.txt"
xdotool key Return
eventually renamed
expect_line "leftCursor=renamed.txt"
eventually only_main

asking F7
xdotool type "made-here"
xdotool key Return
eventually is_folder "$server/made-here"
expect_line "leftCursor=made-here"
eventually only_main
asking F8
xdotool key Return
eventually gone "$server/made-here"

# Disconnecting takes the server panel home.
xdotool key ctrl+shift+k
expect_line "left=$HOME"
[ -f "$server/renamed.txt" ] && [ -f "$server/from-here.txt" ] || fail "server files lost"
[ -f "$local_folder/from-here.txt" ] && [ -f "$local_folder/from-server.txt" ] || fail "local files lost"
kill -0 "$pid"
echo "connected to the test sshd, copied both ways, renamed, made and deleted a folder, by keys only"
