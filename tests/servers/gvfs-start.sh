#!/bin/bash
# Starts a private session bus with the gvfs daemons (and their FUSE folder
# under a private runtime folder) for the mount tests; writes STATE/server.env.
#   gvfs-start.sh STATE_DIR
set -uo pipefail
state="$1"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/server-kit.sh"

# What a run that was killed left here (its processes among it) goes first.
"$here/gvfs-stop.sh" "$state"
mkdir -p "$state/home" "$state/run"
# gvfs refuses a runtime folder that others may enter.
chmod 700 "$state/run"
for tool in /usr/bin/dbus-run-session /usr/bin/gio /usr/libexec/gvfsd /usr/libexec/gvfsd-fuse /usr/libexec/gvfsd-smb; do
    [[ -x "$tool" ]] || server_unavailable "$tool is not installed (Debian packages dbus, libglib2.0-bin, gvfs-backends, gvfs-fuse)"
done
[[ -c /dev/fuse ]] || server_unavailable "/dev/fuse is missing"

start_private_session "$state" "$here/gvfs-session.sh" "gvfs" 15
