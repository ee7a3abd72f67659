#!/bin/bash
# The Linux keys on the real program, on a virtual X display with a window
# manager, driven by xdotool: Insert and Shift+Down mark, keypad * inverts,
# Ctrl+H shows hidden files, quick search lands on the exact name, Alt+Left
# goes back. What the window shows is read back from the QUORVANE_INTROSPECT
# file, and the marked files are copied with F5 to check what was marked.
#   end-to-end-keys.sh QUORVANE_EXECUTABLE
set -euo pipefail

exe=$1

root=$(mktemp -d "${TMPDIR:-/tmp}/quorvane-keys-XXXXXXXX")
pid=
wm=
xvfb=
cleanup() {
    for p in $pid $wm $xvfb; do
        kill "$p" 2>/dev/null || true
        wait "$p" 2>/dev/null || true
    done
    rm -rf "$root"
}
trap cleanup EXIT

export HOME=$root/home
export XDG_CONFIG_HOME=$HOME/.config XDG_CACHE_HOME=$HOME/.cache XDG_DATA_HOME=$HOME/.local/share
export TMPDIR=$root/tmp XDG_RUNTIME_DIR=$root/run
export QT_QPA_PLATFORM=xcb
unset DBUS_SESSION_BUS_ADDRESS
mkdir -p "$XDG_CONFIG_HOME/quorvane" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$TMPDIR" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

mkdir -p "$root/from/0sub" "$root/to"
for name in a.txt b.txt c.txt d.txt .secret 0sub/blob1 0sub/blob10 0sub/blob4 0sub/e.txt; do
    echo "$name" >"$root/from/$name"
done
cat >"$XDG_CONFIG_HOME/quorvane/quorvane.conf" <<CONF
[General]
left.tabs=$root/from
right.tabs=$root/to
CONF
state=$root/state

fail() {
    echo "FAIL: $*" >&2
    [ -f "$state" ] && sed 's/^/  state: /' "$state" >&2
    for log in out wm xvfb; do
        [ -s "$root/$log.log" ] && sed "s/^/  $log: /" "$root/$log.log" >&2
    done
    echo "  windows of the program: $(windows 2>/dev/null)" >&2
    exit 1
}
# Polls `condition` (a command) for up to 60 seconds (the machine may be busy).
eventually() {
    for _ in $(seq 600); do
        if "$@"; then return 0; fi
        sleep 0.1
    done
    fail "timed out waiting for: $*"
}
line() { [ -f "$state" ] && grep -qxF -- "$1" "$state"; }
expect_line() { eventually line "$1"; }
windows() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }
wm_ready() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
has_windows() { [ "$(windows)" -ge "$1" ]; }
only_main() { [ "$(windows)" -eq 1 ]; }
present() { for f in "$@"; do [ -e "$root/to/$f" ] || return 1; done; }
# F5 and Return copy the marked files; waits until `names` have arrived.
copy_marked() {
    xdotool key F5
    eventually has_windows 2
    xdotool key Return
    eventually present "$@"
    eventually only_main
    xdotool windowfocus --sync "$main"
}

# A display of its own: Xvfb picks a free number itself and writes it to
# the given descriptor, so runs started at the same time never share one.
Xvfb -displayfd 5 -screen 0 1400x900x24 -nolisten tcp 5>"$root/display" 2>"$root/xvfb.log" &
xvfb=$!
has_display() { [ -s "$root/display" ]; }
eventually has_display
DISPLAY=:$(cat "$root/display")
export DISPLAY
openbox >"$root/wm.log" 2>&1 &
wm=$!
# The window manager first, so that it maps the window from the start.
eventually wm_ready
QUORVANE_INTROSPECT="$state" "$exe" >"$root/out.log" 2>&1 &
pid=$!
eventually has_windows 1
main=$(xdotool search --onlyvisible --pid "$pid" | head -n 1)
xdotool windowfocus --sync "$main"
expect_line "left=$root/from"
expect_line "active=left"

# Rows: "..", 0sub, a.txt, b.txt, c.txt, d.txt. Insert marks a.txt and
# moves on, Shift+Down marks c.txt.
xdotool key Down Down Insert Down shift+Down
expect_line "leftMarks=a.txt/c.txt"
expect_line "leftCursor=d.txt"
copy_marked a.txt c.txt
[ -e "$root/to/b.txt" ] || [ -e "$root/to/d.txt" ] && fail "an unmarked file was copied"

# Ctrl+H shows .secret; quick search finds it.
line "hidden=0" || fail "hidden files shown from the start"
xdotool key ctrl+h
expect_line "hidden=1"
xdotool type --delay 50 .sec
expect_line "leftCursor=.secret"
xdotool key Escape Insert
copy_marked .secret

# Into 0sub; the cursor on blob4, Escape ends that search, and "blob1"
# lands on blob1 (not blob10, the next name below blob4 that starts so).
xdotool type --delay 50 0sub
expect_line "leftCursor=0sub"
xdotool key Return
expect_line "left=$root/from/0sub"
xdotool type --delay 50 blob4
expect_line "leftCursor=blob4"
xdotool key Escape
xdotool type --delay 50 blob1
expect_line "leftCursor=blob1"
# Insert marks blob1, keypad * turns that into everything else.
xdotool key Insert
expect_line "leftMarks=blob1"
xdotool key KP_Multiply
expect_line "leftMarks=blob4/blob10/e.txt"
copy_marked blob4 blob10 e.txt
[ -e "$root/to/blob1" ] && fail "the inverted marks still held blob1"

# Alt+Left goes back to the folder before.
xdotool key alt+Left
expect_line "left=$root/from"
echo "Insert, Shift+Down, keypad *, Ctrl+H, quick search and Alt+Left work on a real display"
