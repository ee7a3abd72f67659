#!/bin/bash
# The real program at a scale factor of 2 on a small virtual screen with a
# window manager: the first window, title bar and all, lies inside the
# screen; a frame remembered far off the screen comes back onto it.
#   fits-the-screen.sh QUORVANE_EXECUTABLE
set -euo pipefail

exe=$1
source "$(dirname "$0")/../kit/real-display.sh"
display_session fit 1024x768
root=$work
export QT_SCALE_FACTOR=2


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
    eventually has_windows 1
    main=$(xdotool search --onlyvisible --pid "$pid" | head -n 1)
}

launch
# The window manager places and frames the window after it maps.
sleep 1
inside || fail "the first window does not fit the screen: $(frame_of "$main")"
echo "first window: $(frame_of "$main")"

# Ctrl+Q remembers the frame; it is then moved far off the screen in the
# settings file, as on a second monitor that is no longer there. (Moving the
# live window off the screen instead lets some window managers unmap it.)
xdotool windowactivate --sync "$main" 2>/dev/null || true
quit_by_keys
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
