#!/bin/bash
# Two instances of the real program on one virtual X display, as one user:
# the first opens an archive, the second launches (and cleans up, as every
# launch does) and quits. The first one's archive copy must survive and its
# panel stay inside the archive. Then the copy is deleted from outside: the
# panel must go to the folder holding the archive and say so.
#   two-instances.sh QUORVANE_EXECUTABLE
# With SCREENSHOT=FILE.png the screen is saved once the panel has said so.
set -euo pipefail

exe=$1
source "$(dirname "$0")/../kit/real-display.sh"
display_session two

arch=$work/arch
mkdir -p "$work/pack/sub" "$arch" "$work/other"
echo inside >"$work/pack/sub/f"
bsdtar -a -cf "$arch/x.zip" -C "$work/pack" sub
cat >"$XDG_CONFIG_HOME/quorvane/quorvane.conf" <<CONF
[General]
left.tabs=$arch
right.tabs=$work/other
CONF
QUORVANE_INTROSPECT="$state" "$exe" >"$work/first.log" 2>&1 &
pid=$!
window=$(xdotool search --sync --onlyvisible --pid "$pid" | head -n 1)
xdotool windowfocus --sync "$window"
expect_line "left=$arch"

# Into the archive and its folder "sub" with the keyboard.
xdotool key Down
expect_line "leftCursor=x.zip"
xdotool key Return
expect_match '^left=.*/wexlo-archive/[^/]+/x\.zip$'
xdotool key Down
expect_line "leftCursor=sub"
xdotool key Return
expect_match '^left=.*/x\.zip/sub$'
copy=$(sed -n 's/^left=//p' "$state")
[[ -f "$copy/f" ]] || fail "no unpacked copy at $copy"

# The second instance runs to its end; whatever it cleaned is cleaned now.
"$exe" --snapshot "$work/second.png" >"$work/second.log" 2>&1 ||
    fail "the second instance exited with status $?"
[[ -f "$copy/f" ]] || fail "the second instance deleted the first one's archive copy"
grep -qxF "left=$copy" "$state" || fail "the first instance's panel left the archive"
# Its window took the focus while it lasted.
xdotool windowfocus --sync "$window"

# Deleted from outside after all: the panel lands on the archive's folder,
# with the cursor on the archive, and says why.
rm -rf "$(dirname "$(dirname "$copy")")"
expect_line "left=$arch"
expect_line "leftCursor=x.zip"
expect_line "leftNotice=The unpacked copy of “$arch/x.zip” went away; showing “$arch”"
if [[ -n "${SCREENSHOT:-}" ]]; then
    sleep 0.5 # the last paint after the state file was written
    import -window root "$SCREENSHOT"
fi

quit_by_keys
echo "the second instance left the first one's archive alone"
