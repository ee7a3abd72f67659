#!/bin/bash
# The real program on a virtual X display under a window manager, driven by
# synthetic keys through the in-window menu bar alone:
#   Alt tapped, S, R          Show ▸ Refresh
#   Alt tapped, F, M          Files ▸ Move…, confirmed with Return
#   F10, Right, Down, Return  Mark ▸ Mark All, then F5 and Return copy them
# Each must have its effect on the files or on what the panels list; while
# a menu is open the keyboard focus must stay in the main window.
#   end-to-end-keys.sh QUORVANE_EXECUTABLE
set -euo pipefail

# Refresh is told apart from the folder watcher by mounting another folder
# over the right panel's folder: the watch on the covered folder hears
# nothing, only a new listing shows what the mount holds. The mount is
# private to this script and its children.
if [ "${1:-}" != --private-mounts ]; then
    if [ "$(id -u)" = 0 ]; then
        exec unshare --mount --propagation private "$0" --private-mounts "$@"
    fi
    exec unshare --mount --propagation private --map-root-user "$0" --private-mounts "$@"
fi
exe=$2
source "$(dirname "$0")/../kit/real-display.sh"
session_cleanup() { umount --lazy "$root/to" 2>/dev/null || true; }
display_session menubar-e2e
root=$work

mkdir "$root/from" "$root/to" "$root/fresh"
echo one >"$root/from/a.txt"
echo two >"$root/from/b.txt"
echo three >"$root/from/c.txt"
echo new >"$root/fresh/fresh.txt"
cat >"$XDG_CONFIG_HOME/quorvane/quorvane.conf" <<CONF
[General]
left.tabs=$root/from
right.tabs=$root/to
CONF
# Exactly N windows: the drop-down is the second.
shows_windows() { [ "$(windows)" -eq "$1" ]; }
has_file() { [ -f "$1" ]; }
# The keyboard focus is in the main window, as the window manager sees it
# too, while the drop-down (a second window of the program) is shown.
focus_stays() {
    eventually shows_windows 2
    [ "$(xdotool getwindowfocus)" = "$main" ] || fail "the drop-down took the keyboard focus"
    [ "$(xdotool getactivewindow)" = "$main" ] || fail "the main window is no longer active"
}

QUORVANE_INTROSPECT="$state" "$exe" >"$root/out.log" 2>&1 &
pid=$!
eventually shows_windows 1
main=$(xdotool search --onlyvisible --pid "$pid" | head -n 1)
xdotool windowactivate --sync "$main"
expect_match "^right=$root/to$"

# Show ▸ Refresh: a folder mounted over the right panel's folder shows
# without any event from the folder watcher, only by a new listing.
expect_match '^rightRows=\.\.$'
mount --bind "$root/fresh" "$root/to"
sleep 1 # a watcher that did notice would have shown it by now
state_has -E '^rightRows=.*fresh\.txt' && fail "the listing changed before Refresh"
xdotool key alt s
focus_stays
xdotool key r
expect_match '^rightRows=(.*/)?fresh\.txt(/|$)'
eventually shows_windows 1

# Alt tapped alone, F opens Files, M chooses Move… for the file under the
# cursor; Return confirms the dialog.
xdotool key Down
expect_match '^leftCursor=a\.txt$'
xdotool key alt f
focus_stays
xdotool key m
eventually dialog_focused # the move dialog now
xdotool key Return
eventually has_file "$root/to/a.txt"
expect_match '^leftRows=\.\./b\.txt/c\.txt$'
eventually shows_windows 1
xdotool windowactivate --sync "$main"

# F10 selects Files, Right moves to Mark, Down opens it on Mark All, Return
# marks everything left; F5 and Return copy the marked files.
xdotool key F10 Right Down
focus_stays
xdotool key Return
eventually shows_windows 1
xdotool key F5
eventually dialog_focused
xdotool key Return
for name in b.txt c.txt; do
    eventually has_file "$root/to/$name"
    cmp -s "$root/from/$name" "$root/to/$name" || fail "$name was not copied whole"
done
echo "Refresh, Move… and Mark All ran through the in-window menu bar's keys"
