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

root=$(mktemp -d "${TMPDIR:-/tmp}/quorvane-connect-XXXXXXXX")
pid=
wm=
bus=
xvfb=
cleanup() {
    local status=$?
    if [ "$status" -ne 0 ] && [ -f "$root/out.log" ]; then
        echo "program output:" >&2
        tail -n 20 "$root/out.log" >&2
        [ -n "$pid" ] && ! kill -0 "$pid" 2>/dev/null && echo "the program has exited" >&2
    fi
    for p in $pid $wm $bus $xvfb; do
        kill "$p" 2>/dev/null || true
        wait "$p" 2>/dev/null || true
    done
    "$here/../servers/sshd-stop.sh" "$root/sshd" >/dev/null 2>&1 || true
    rm -rf "$root"
}
trap cleanup EXIT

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

export HOME=$root/home
export XDG_CONFIG_HOME=$HOME/.config XDG_CACHE_HOME=$HOME/.cache XDG_DATA_HOME=$HOME/.local/share
export TMPDIR=$root/tmp XDG_RUNTIME_DIR=$root/run
export QT_QPA_PLATFORM=xcb
unset SSH_AUTH_SOCK
mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$TMPDIR" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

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
# waiting TRIES COMMAND...: the same, saying what did not happen.
waiting() {
    within "$@" && return 0
    shift
    echo "timed out waiting for: $*" >&2
    [ -n "${QUORVANE_TEST_SHOT:-}" ] && import -window root "$QUORVANE_TEST_SHOT"
    return 1
}
eventually() { waiting 200 "$@"; }

# A session bus of its own. Without one, the program's first D-Bus call
# would start a bus through X11 autolaunch, which under a loaded machine
# held up the first window for longer than the wait.
dbus-daemon --session --nofork --nopidfile --address="unix:path=$XDG_RUNTIME_DIR/bus" \
    >/dev/null 2>&1 &
bus=$!
export DBUS_SESSION_BUS_ADDRESS="unix:path=$XDG_RUNTIME_DIR/bus"
eventually test -S "$XDG_RUNTIME_DIR/bus"
titled() { xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }
not_titled() { ! titled "$1"; }
windows() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }
has_windows() { [ "$(windows)" -ge "$1" ]; }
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

# A display of its own: Xvfb picks a free number itself and writes it to
# the given descriptor. (xvfb-run -a picks one before starting the server, so
# two runs started at once, from other builds on the machine, could share a
# display, and the program's window would open on the other run's.)
Xvfb -displayfd 5 -screen 0 1400x900x24 -nolisten tcp 5>"$root/display" 2>"$root/xvfb.log" &
xvfb=$!
has_display() { [ -s "$root/display" ]; }
eventually has_display
DISPLAY=:$(cat "$root/display")
export DISPLAY
openbox >/dev/null 2>&1 &
wm=$!
# The window manager first, so that it maps the window from the start.
wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
eventually wm_ready
"$exe" >"$root/out.log" 2>&1 &
pid=$!
# The main window by its title; the first start may be slow on a busy machine.
main_window() { xdotool search --onlyvisible --pid "$pid" --name "^Quorvane" >/dev/null 2>&1; }
waiting 600 main_window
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
eventually saved || { echo "the connection was not saved" >&2; exit 1; }
# The new row is selected: Return connects.
xdotool key Return
eventually not_titled "^Connect to Server"
# The host key question.
eventually focus_alert
if known; then echo "the key was recorded before the answer" >&2; exit 1; fi
xdotool key Return
eventually titled "^Log in to 127.0.0.1"
eventually focus_dialog "^Log in to"
known || { echo "the accepted key was not recorded" >&2; exit 1; }
sed -n 's/^PASSWORD=//p' "$root/sshd/server.env" | tr -d '\n' | xdotool type --file -
xdotool key Return
eventually not_titled "^Log in to"
eventually shared

# KEYS... then the confirmation: the panel may still be reading its folder
# when the keys come (the cursor then on ".." and the command doing
# nothing), so the keys are given again until the question shows.
asking() {
    local _
    for _ in $(seq 20); do
        xdotool key "$@"
        if within 30 focus_alert; then return 0; fi
    done
    echo "no question after: $*" >&2
    return 1
}
same() { cmp -s "$1" "$2"; }
gone() { [ ! -e "$1" ]; }
is_folder() { [ -d "$1" ]; }

# The server folder is on the left and active; the local folder on the right.
eventually titled "^Quorvane$"
asking End F5
xdotool key Return
eventually same "$local_folder/from-server.txt" "$server/from-server.txt"

# The local panel now holds the download too: "from-here.txt" is the row
# after "..".
xdotool key Tab
asking Home Down F5
xdotool key Return
eventually same "$server/from-here.txt" "$local_folder/from-here.txt"
[ "$(stat -c %U "$server/from-here.txt")" = "$user" ] || { echo "the upload is not the server user's" >&2; exit 1; }

# Back on the server: "from-server.txt" sorts last.
xdotool key Tab
renamed() { [ -f "$server/renamed.txt" ] && gone "$server/from-server.txt"; }
xdotool key End shift+F6 ctrl+a
xdotool type "renamed.txt"
xdotool key Return
eventually renamed

asking F7
xdotool type "made-here"
xdotool key Return
eventually is_folder "$server/made-here"
# The cursor is on the new folder.
asking F8
xdotool key Return
eventually gone "$server/made-here"

xdotool key ctrl+shift+k
[ -f "$server/renamed.txt" ] && [ -f "$server/from-here.txt" ] || { echo "server files lost" >&2; exit 1; }
[ -f "$local_folder/from-here.txt" ] && [ -f "$local_folder/from-server.txt" ] || { echo "local files lost" >&2; exit 1; }
kill -0 "$pid"
echo "connected to the test sshd, copied both ways, renamed, made and deleted a folder, by keys only"
