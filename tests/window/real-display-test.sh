#!/bin/bash
# Drives the real executable on a virtual X display (run under xvfb-run):
# keys through xdotool, and what the window shows read back from the file
# that QUORVANE_INTROSPECT names. Then the snapshot mode, good and bad path.
#   real-display-test.sh QUORVANE_EXECUTABLE
set -euo pipefail
exe="$1"

work="$(mktemp -d "${TMPDIR:-/tmp}/quorvane-display-XXXXXXXX")"
pid=""
cleanup() {
    [[ -n "$pid" ]] && kill "$pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

# The user's world is a temporary folder; there is no desktop session bus.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
export XDG_DATA_HOME="$work/home/.local/share" XDG_RUNTIME_DIR="$work/run" TMPDIR="$work/tmp"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR" "$TMPDIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset DBUS_SESSION_BUS_ADDRESS
export QT_QPA_PLATFORM=xcb

root="$work/root"
mkdir -p "$root/alpha/inner"
echo text > "$root/b.txt"
echo secret > "$root/.hiddenfile"
state="$work/state"

fail() {
    echo "FAIL: $*" >&2
    [[ -f "$state" ]] && sed 's/^/  state: /' "$state" >&2
    exit 1
}

# Waits up to 20 s until the state file has a line that grep (with the
# options given first) finds.
expect() {
    for _ in $(seq 200); do
        [[ -f "$state" ]] && grep -q "$@" "$state" && return 0
        sleep 0.1
    done
    fail "never saw: ${*: -1}"
}
expect_line() { expect -xF -- "$1"; }
expect_match() { expect -E -- "$1"; }

QUORVANE_INTROSPECT="$state" "$exe" "$root" &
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

xdotool key ctrl+q
for _ in $(seq 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "Ctrl+Q did not quit"
wait "$pid" || fail "the program exited with status $?"
pid=""

# The snapshot mode: a PNG two seconds after launch and exit 0; exit 1 when
# the file cannot be written.
"$exe" --snapshot "$work/shot.png" "$root" || fail "snapshot exited with status $?"
[[ "$(head -c 8 "$work/shot.png" | od -An -tx1 | tr -d ' \n')" == 89504e470d0a1a0a ]] ||
    fail "the snapshot is no PNG"
status=0
"$exe" --snapshot "$work/missing/shot.png" || status=$?
[[ $status == 1 ]] || fail "an unwritable snapshot path exited with $status, not 1"
echo "real display test passed"
