#!/bin/bash
# The Linux keys on the real program, on a virtual X display with a window
# manager, driven by xdotool: Insert and Shift+Down mark, keypad * inverts,
# Ctrl+H shows hidden files, quick search lands on the exact name, Alt+Left
# goes back. What the window shows is read back from the QUORVANE_INTROSPECT
# file, and the marked files are copied with F5 to check what was marked.
#   end-to-end-keys.sh QUORVANE_EXECUTABLE
set -euo pipefail

exe=$1
source "$(dirname "$0")/../kit/real-display.sh"
display_session keys
root=$work

mkdir -p "$root/from/0sub" "$root/to"
for name in a.txt b.txt c.txt d.txt .secret 0sub/blob1 0sub/blob10 0sub/blob4 0sub/e.txt; do
    echo "$name" >"$root/from/$name"
done
cat >"$XDG_CONFIG_HOME/quorvane/quorvane.conf" <<CONF
[General]
left.tabs=$root/from
right.tabs=$root/to
CONF

only_main() { [ "$(windows)" -eq 1 ]; }
present() { for f in "$@"; do [ -e "$root/to/$f" ] || return 1; done; }
# F5 and Return copy the marked files; waits until `names` have arrived.
copy_marked() {
    xdotool key F5
    eventually dialog_focused
    xdotool key Return
    eventually present "$@"
    eventually only_main
    xdotool windowfocus --sync "$main"
}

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
state_has -xF -- "hidden=0" || fail "hidden files shown from the start"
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
