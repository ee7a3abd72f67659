#!/bin/bash
# The real program on a virtual X display, driven by synthetic keys: mark two
# files with Space, press F5 and Return, and the files must arrive in the
# other panel's folder (and the unmarked one must not).
#   end-to-end-copy.sh QUORVANE_EXECUTABLE
set -euo pipefail

exe=$1
source "$(dirname "$0")/../kit/real-display.sh"
display_session e2e
root=$work

mkdir "$root/from" "$root/to"
echo one >"$root/from/a.txt"
echo two >"$root/from/b.txt"
echo three >"$root/from/c.txt"
cat >"$XDG_CONFIG_HOME/quorvane/quorvane.conf" <<CONF
[General]
left.tabs=$root/from
right.tabs=$root/to
CONF

copied() { [ -f "$root/to/a.txt" ] && [ -f "$root/to/b.txt" ]; }

"$exe" >"$root/out.log" 2>&1 &
pid=$!
eventually has_windows 1
main=$(xdotool search --onlyvisible --pid "$pid" | head -n 1)
xdotool windowfocus --sync "$main"

# The cursor starts on "..": step onto a.txt, mark a.txt and b.txt.
xdotool key Down space space F5
eventually dialog_focused # the copy dialog
xdotool key Return
eventually copied

cmp -s "$root/from/a.txt" "$root/to/a.txt" || fail "a.txt differs"
cmp -s "$root/from/b.txt" "$root/to/b.txt" || fail "b.txt differs"
[ -e "$root/to/c.txt" ] && fail "the unmarked file was copied too"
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
eventually dialog_focused
xdotool key Return
eventually dialog_focused # the conflict question
eventually title_is "Quorvane — 1 job"
xdotool key Escape
eventually title_is "Quorvane"
echo "the title counts the job once"
