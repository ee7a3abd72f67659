#!/bin/bash
# Runs inside the private session bus: wakes gvfs, waits for its FUSE folder,
# tells the tests where bus and folder are, then holds the bus open.
set -uo pipefail
state="$1"
/usr/bin/gio mount -l >/dev/null 2>&1
for ((i = 0; i < 100; i++)); do
    mountpoint -q "$XDG_RUNTIME_DIR/gvfs" && break
    sleep 0.1
done
mountpoint -q "$XDG_RUNTIME_DIR/gvfs" || { echo "no gvfs FUSE folder" >&2; exit 1; }
{
    echo "DBUS_SESSION_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS"
    echo "XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR"
} > "$state/server.env.tmp"
mv "$state/server.env.tmp" "$state/server.env"
exec sleep infinity
