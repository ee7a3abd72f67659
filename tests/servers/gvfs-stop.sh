#!/bin/bash
# Stops the bus of gvfs-start.sh (the gvfs daemons and their mounts leave
# with it), makes sure no FUSE folder stays behind and removes the state.
#   gvfs-stop.sh STATE_DIR
state="$1"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/server-kit.sh"
stop_pids "$state/session.pid"
for ((i = 0; i < 30; i++)); do
    mountpoint -q "$state/run/gvfs" 2>/dev/null || break
    sleep 0.1
done
if mountpoint -q "$state/run/gvfs" 2>/dev/null; then
    fusermount3 -u -z "$state/run/gvfs" 2>/dev/null || umount -l "$state/run/gvfs"
fi
# Daemons that are still going away may write into the state folder while it
# is removed; try again for a moment rather than fail the run over a leftover.
for ((i = 0; i < 30; i++)); do
    rm -rf "$state" 2>/dev/null && break
    sleep 0.1
done
if [[ -e "$state" ]]; then
    echo "gvfs-stop: could not remove $state" >&2
fi
exit 0
