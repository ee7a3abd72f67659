#!/bin/bash
# Makes the screenshot the AppStream data shows: the program's own --snapshot
# mode on a virtual X display, with a fresh home and a small sample tree, so
# the picture shows no one's files and comes out the same on every machine
# with the same fonts. Runs as root: the sample home is /home/ada on a tmpfs
# in a mount namespace of its own, which no one else sees.
#   scripts/screenshot.sh [OUTPUT.png]     (default: data/screenshots/main-window.png)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

if [[ "${1:-}" != --inside ]]; then
    out="$(realpath -m -- "${1:-$root/data/screenshots/main-window.png}")"
    "$root/scripts/setup.sh" "$root/build" >/dev/null
    work="$(mktemp -d "${TMPDIR:-/tmp}/quorvane-screenshot-XXXXXXXX")"
    trap 'rm -rf "$work"' EXIT
    unshare --mount --propagation private "$0" --inside "$work"
    mkdir -p "$(dirname "$out")"
    mv "$work/shot.png" "$out"
    echo "$out"
    exit 0
fi

work="$2"
exe="$root/build/src/app/quorvane"
mount -t tmpfs -o size=200g,mode=0755 quorvane-sample /home
home=/home/ada
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache"
export XDG_DATA_HOME="$home/.local/share" XDG_RUNTIME_DIR="$work/run" TMPDIR="$work/tmp"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_CACHE_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR" "$TMPDIR"
chmod 700 "$XDG_RUNTIME_DIR"
unset DBUS_SESSION_BUS_ADDRESS
export QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8

# Both panels show something: the left one a project folder, the right one
# the home folder.
for folder in Documents Downloads Music Pictures Projects Videos; do
    mkdir -p "$home/$folder"
done
project="$home/Projects/garden-planner"
mkdir -p "$project"/{docs,src,tests,assets/icons}
printf '# Garden planner\n\nPlans beds, sowing dates and watering.\n' >"$project/README.md"
head -c 18000 /dev/zero | tr '\0' 'x' >"$project/src/planner.cpp"
head -c 5200 /dev/zero | tr '\0' 'x' >"$project/src/planner.h"
head -c 2400 /dev/zero | tr '\0' 'x' >"$project/CMakeLists.txt"
head -c 1300000 /dev/zero >"$project/assets/beds.png"
head -c 640000 /dev/zero >"$project/assets/seeds.csv"
(cd "$project" && tar -czf "$home/Downloads/garden-planner-0.3.tar.gz" README.md src)
head -c 3500000 /dev/zero >"$home/Documents/allotment-lease.pdf"
printf 'Sow beans in May.\n' >"$home/Documents/notes.txt"
printf 'Order compost.\nMend the fence.\n' >"$home/todo.txt"
head -c 92000 /dev/zero >"$home/allotment-map.jpg"
# Fixed dates, so the date column does not tell when the picture was made.
find "$home" -exec touch -h -d '2026-05-14 09:30:00' {} +

cd "$home"
xvfb-run --auto-servernum --server-args="-screen 0 1280x800x24" \
    "$exe" --snapshot "$work/shot.png" "$project"
