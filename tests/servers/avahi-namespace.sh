#!/bin/bash
# Runs as the first process of the private network and mount namespace.
set -uo pipefail
state="$1"
source "$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/server-kit.sh"
/usr/sbin/ip link set lo up || exit 1
/usr/sbin/ip link set lo multicast on || exit 1
mount -t tmpfs tmpfs /run/avahi-daemon || exit 1
start_system_bus "$state"
/usr/sbin/avahi-daemon --file="$state/avahi-daemon.conf" --no-drop-root --no-chroot --no-rlimits &
for ((i = 0; i < 100; i++)); do
    if dbus-send --system --print-reply --dest=org.freedesktop.Avahi / \
        org.freedesktop.Avahi.Server.GetState 2>/dev/null | grep -q 'int32 2'; then
        {
            echo "DBUS_SYSTEM_BUS_ADDRESS=$DBUS_SYSTEM_BUS_ADDRESS"
            echo "NAMESPACE_PID=$$"
        } > "$state/server.env.tmp"
        mv "$state/server.env.tmp" "$state/server.env"
        break
    fi
    sleep 0.1
done
wait
