#!/bin/bash
# The real program at a scale factor of 2 on a small virtual screen with a
# window manager: the first window, title bar and all, lies inside the
# screen; a frame remembered far off the screen comes back onto it.
#   fits-the-screen.sh QUORVANE_EXECUTABLE
set -euo pipefail

if [ "${1:-}" != --on-display ]; then
    exec xvfb-run -a -s "-screen 0 1024x768x24" "$0" --on-display "$@"
fi
exe=$2

root=$(mktemp -d "${TMPDIR:-/tmp}/quorvane-fit-XXXXXXXX")
pid=
wm=
stop() {
    if [ -n "$pid" ]; then
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    fi
    pid=
}
cleanup() {
    stop
    [ -n "$wm" ] && kill "$wm" 2>/dev/null || true
    rm -rf "$root"
}
trap cleanup EXIT

export HOME=$root/home
export XDG_CONFIG_HOME=$HOME/.config XDG_CACHE_HOME=$HOME/.cache XDG_DATA_HOME=$HOME/.local/share
export TMPDIR=$root/tmp XDG_RUNTIME_DIR=$root/run
export QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2
unset DBUS_SESSION_BUS_ADDRESS
mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$TMPDIR" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
eventually() {
    for _ in $(seq 200); do
        if "$@"; then return 0; fi
        sleep 0.1
    done
    fail "timed out waiting for: $*"
}
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
has_window() { [ -n "$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n 1)" ]; }
gone() { ! kill -0 "$pid" 2>/dev/null; }

# The frame the window manager drew around the main window, in device pixels:
# "X Y WIDTH HEIGHT".
frame_of() {
    xwininfo -frame -id "$1" | awk '
        /Absolute upper-left X/ {x=$NF} /Absolute upper-left Y/ {y=$NF}
        /^ *Width:/ {w=$NF} /^ *Height:/ {h=$NF}
        END {print x, y, w, h}'
}
# The whole frame (the title bar included) inside the 1024x768 screen.
inside() {
    read -r x y w h <<<"$(frame_of "$main")"
    [ "$x" -ge 0 ] && [ "$y" -ge 0 ] && [ $((x + w)) -le 1024 ] && [ $((y + h)) -le 768 ]
}
launch() {
    "$exe" "$root" >>"$root/out.log" 2>&1 &
    pid=$!
    eventually has_window
    main=$(xdotool search --onlyvisible --pid "$pid" | head -n 1)
}

openbox --sm-disable >"$root/openbox.log" 2>&1 &
wm=$!
eventually wm_running

launch
# The window manager places and frames the window after it maps.
sleep 1
inside || fail "the first window does not fit the screen: $(frame_of "$main")"
echo "first window: $(frame_of "$main")"

# Ctrl+Q remembers the frame; it is then moved far off the screen in the
# settings file, as on a second monitor that is no longer there. (Moving the
# live window off the screen instead lets some window managers unmap it.)
xdotool windowactivate --sync "$main" 2>/dev/null || true
xdotool key --window "$main" ctrl+q
eventually gone
pid=
grep -q '^MainWindow=' "$XDG_CONFIG_HOME/quorvane/quorvane.conf" || fail "no frame was remembered"
python3 - "$XDG_CONFIG_HOME/quorvane/quorvane.conf" <<'PY' || fail "the remembered frame could not be moved"
import base64, re, struct, sys
path = sys.argv[1]
text = open(path).read()
match = re.search(r"^MainWindow=(.*)$", text, re.M)
blob = bytearray(base64.b64decode(match.group(1).strip('"')))
# The geometry's layout: magic, version, then the frame and the normal
# geometry as left, top, right, bottom (32-bit, big-endian).
assert struct.unpack(">I", blob[:4])[0] == 0x1D9D0CB, "not a saved geometry"
for offset in (8, 24):
    left, top, right, bottom = struct.unpack(">iiii", blob[offset:offset + 16])
    blob[offset:offset + 16] = struct.pack(">iiii", left + 3000, top + 2000, right + 3000,
                                           bottom + 2000)
text = text.replace(match.group(1), base64.b64encode(bytes(blob)).decode())
open(path, "w").write(text)
PY

launch
sleep 1
inside || fail "the remembered frame stays off the screen: $(frame_of "$main")"
echo "remembered frame brought back: $(frame_of "$main")"
