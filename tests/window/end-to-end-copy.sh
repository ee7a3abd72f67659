#!/bin/bash
# The real program on a virtual X display, driven by synthetic keys: mark two
# files with Space, press F5 and Return, and the files must arrive in the
# other panel's folder (and the unmarked one must not).
#   end-to-end-copy.sh QUORVANE_EXECUTABLE
set -euo pipefail

if [ "${1:-}" != --on-display ]; then
    exec xvfb-run -a -s "-screen 0 1400x900x24" "$0" --on-display "$@"
fi
exe=$2

root=$(mktemp -d "${TMPDIR:-/tmp}/quorvane-e2e-XXXXXXXX")
pid=
cleanup() {
    if [ -n "$pid" ]; then
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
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

mkdir "$root/from" "$root/to"
echo one >"$root/from/a.txt"
echo two >"$root/from/b.txt"
echo three >"$root/from/c.txt"
cat >"$XDG_CONFIG_HOME/quorvane/quorvane.conf" <<CONF
[General]
left.tabs=$root/from
right.tabs=$root/to
CONF

# Polls `condition` (a command) for up to 20 seconds.
eventually() {
    for _ in $(seq 200); do
        if "$@"; then return 0; fi
        sleep 0.1
    done
    echo "timed out waiting for: $*" >&2
    return 1
}
windows() { xdotool search --onlyvisible --pid "$pid" 2>/dev/null | wc -l; }
has_windows() { [ "$(windows)" -ge "$1" ]; }
copied() { [ -f "$root/to/a.txt" ] && [ -f "$root/to/b.txt" ]; }

"$exe" >"$root/out.log" 2>&1 &
pid=$!
eventually has_windows 1
main=$(xdotool search --onlyvisible --pid "$pid" | head -n 1)
xdotool windowfocus --sync "$main"

# The cursor starts on "..": step onto a.txt, mark a.txt and b.txt.
xdotool key Down space space F5
eventually has_windows 2 # the copy dialog
xdotool key Return
eventually copied

cmp -s "$root/from/a.txt" "$root/to/a.txt"
cmp -s "$root/from/b.txt" "$root/to/b.txt"
if [ -e "$root/to/c.txt" ]; then
    echo "the unmarked file was copied too" >&2
    exit 1
fi
echo "copied a.txt and b.txt through the keyboard"

# The window manager's title: the program's name once, then the job count.
title() { xprop -id "$main" _NET_WM_NAME | sed -n 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/p'; }
title_is() { [ "$(title)" = "$1" ]; }
only_main() { [ "$(windows)" -eq 1 ]; }
eventually title_is "Quorvane"
eventually only_main
# b.txt again: the conflict question holds the job, which shows in the title.
xdotool windowfocus --sync "$main"
xdotool key Up F5
eventually has_windows 2
xdotool key Return
eventually has_windows 2 # the conflict question
eventually title_is "Quorvane — 1 job"
xdotool key Escape
eventually title_is "Quorvane"
echo "the title counts the job once"
