#!/bin/bash
# Runs inside the private session bus: unlocks a fresh login keyring, tells
# the tests where the bus is, then holds the bus open until stopped.
set -uo pipefail
state="$1"
printf 'quorvane-test-unlock' | /usr/bin/gnome-keyring-daemon --unlock --components=secrets --daemonize \
    >"$state/daemon.env" || exit 1
# The Secret Service answers once the daemon owns its bus name.
for ((i = 0; i < 100; i++)); do
    if dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
        org.freedesktop.DBus.NameHasOwner string:org.freedesktop.secrets 2>/dev/null | grep -q 'boolean true'; then
        break
    fi
    sleep 0.1
done
echo "DBUS_SESSION_BUS_ADDRESS=$DBUS_SESSION_BUS_ADDRESS" > "$state/server.env.tmp"
mv "$state/server.env.tmp" "$state/server.env"
exec sleep infinity
