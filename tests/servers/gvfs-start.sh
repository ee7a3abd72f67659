#!/bin/bash
# Starts a private session bus with the gvfs daemons (and their FUSE folder
# under a private runtime folder) for the mount tests; writes STATE/server.env.
#   gvfs-start.sh STATE_DIR
set -uo pipefail
state="$1"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/connections-kit.sh"

rm -rf "$state"
mkdir -p "$state/home" "$state/run"
# gvfs refuses a runtime folder that others may enter.
chmod 700 "$state/run"
for tool in /usr/bin/dbus-run-session /usr/bin/gio /usr/libexec/gvfsd /usr/libexec/gvfsd-fuse /usr/libexec/gvfsd-smb; do
    [[ -x "$tool" ]] || server_unavailable "$tool is not installed (Debian packages dbus, libglib2.0-bin, gvfs-backends, gvfs-fuse)"
done
[[ -c /dev/fuse ]] || server_unavailable "/dev/fuse is missing"

HOME="$state/home" XDG_DATA_HOME="$state/home/.local/share" XDG_CONFIG_HOME="$state/home/.config" \
XDG_RUNTIME_DIR="$state/run" setsid /usr/bin/dbus-run-session -- "$here/gvfs-session.sh" "$state" \
    </dev/null >"$state/session.log" 2>&1 &
echo $! > "$state/session.pid"

for ((i = 0; i < 150; i++)); do
    [[ -f "$state/server.env" ]] && { echo "gvfs up"; exit 0; }
    kill -0 "$(cat "$state/session.pid")" 2>/dev/null || break
    sleep 0.1
done
server_unavailable "gvfs did not start: $(tail -5 "$state/session.log")"
