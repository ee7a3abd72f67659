#!/bin/bash
# Stops the server of sshd-start.sh with the sessions it serves, and removes
# its user and state.
#   sshd-stop.sh STATE
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/server-kit.sh"
state="$1"

if [[ -f "$state/sshd.pid" ]]; then
    listener="$(cat "$state/sshd.pid")"
    # Each connection has a process of its own, started by the listener; it
    # would keep the user busy (and client control masters alive) otherwise.
    for child in $(pgrep -P "$listener" 2>/dev/null); do
        kill -TERM "$child" 2>/dev/null
    done
    stop_pids "$state/sshd.pid"
fi
if [[ -f "$state/user" ]]; then
    user="$(cat "$state/user")"
    if [[ "$user" == qv-sftp-* ]] && id "$user" >/dev/null 2>&1; then
        userdel --force "$user" 2>/dev/null || userdel "$user"
    fi
fi
rm -rf "$state"
exit 0
