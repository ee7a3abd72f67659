#!/bin/bash
# Drives the real executable on a virtual X display with a window manager:
# keys through xdotool, and what the window shows read back from the file
# that QUORVANE_INTROSPECT names. Then the snapshot mode, good and bad path.
#   real-display-test.sh QUORVANE_EXECUTABLE
set -euo pipefail
exe=$1
source "$(dirname "$0")/../kit/real-display.sh"
display_session display

root="$work/root"
mkdir -p "$root/alpha/inner"
echo text > "$root/b.txt"
echo secret > "$root/.hiddenfile"

QUORVANE_INTROSPECT="$state" "$exe" "$root" >"$work/out.log" 2>&1 &
pid=$!

window="$(xdotool search --sync --onlyvisible --name '^Quorvane$' | head -1)"
xdotool windowfocus --sync "$window"
expect_line "left=$root"
expect_line "active=left"

xdotool key Tab
expect_line "active=right"
xdotool key Tab
expect_line "active=left"

xdotool key Down
expect_line "leftCursor=alpha"
xdotool key Return
expect_line "left=$root/alpha"
xdotool key BackSpace
expect_line "left=$root"
expect_line "leftCursor=alpha"

grep -q '\.hiddenfile' "$state" && fail "a hidden file is shown before Ctrl+Shift+."
xdotool key ctrl+shift+period
expect_line "hidden=1"
expect_match '^leftRows=.*/\.hiddenfile(/|$)'

quit_by_keys

# The snapshot mode: a PNG two seconds after launch and exit 0; exit 1 when
# the file cannot be written.
"$exe" --snapshot "$work/shot.png" "$root" || fail "snapshot exited with status $?"
[[ "$(head -c 8 "$work/shot.png" | od -An -tx1 | tr -d ' \n')" == 89504e470d0a1a0a ]] ||
    fail "the snapshot is no PNG"
status=0
"$exe" --snapshot "$work/missing/shot.png" || status=$?
[[ $status == 1 ]] || fail "an unwritable snapshot path exited with $status, not 1"
echo "real display test passed"
