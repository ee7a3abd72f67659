#!/bin/bash
# Starts avahi for the discovery tests inside a private network namespace
# (only "lo", with multicast on) with a private system bus, so nothing is
# announced to or heard from any real network. Writes STATE/server.env.
#   avahi-start.sh STATE_DIR
set -uo pipefail
state="$1"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/server-kit.sh"

# What a run that was killed left here (its processes among it) goes first.
"$here/avahi-stop.sh" "$state"
mkdir -p "$state"
for tool in /usr/sbin/avahi-daemon /usr/bin/avahi-publish /usr/bin/dbus-daemon /usr/bin/unshare /usr/sbin/ip; do
    [[ -x "$tool" ]] || server_unavailable "$tool is not installed (Debian packages avahi-daemon, avahi-utils, dbus, util-linux, iproute2)"
done

write_system_bus_conf "$state"
cat > "$state/avahi-daemon.conf" <<CONF
[server]
host-name=quorvane-test
domain-name=local
use-ipv4=yes
use-ipv6=no
allow-interfaces=lo
enable-dbus=yes
ratelimit-interval-usec=0
[wide-area]
enable-wide-area=no
[publish]
publish-hinfo=no
publish-workstation=no
CONF

# The daemon keeps its pid file and socket in a fixed folder; the private
# mount namespace gives it a fresh one there.
mkdir -p /run/avahi-daemon 2>/dev/null
setsid /usr/bin/unshare --net --mount --propagation private "$here/avahi-namespace.sh" "$state" \
    </dev/null >"$state/namespace.log" 2>&1 &
echo $! > "$state/namespace.pid"

for ((i = 0; i < 100; i++)); do
    [[ -f "$state/server.env" ]] && { echo "avahi up"; exit 0; }
    kill -0 "$(cat "$state/namespace.pid")" 2>/dev/null || break
    sleep 0.1
done
server_unavailable "avahi did not start: $(tail -5 "$state/namespace.log")"
