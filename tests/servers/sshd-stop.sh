#!/bin/bash
# Stops the server of sshd-start.sh with the sessions it serves, and removes
# its user, its private folder and its state.
#   sshd-stop.sh STATE
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/server-kit.sh"
state="$1"

if listener="$(pid_of_ours "$state/sshd.pid")"; then
    # Each connection has a process of its own, started by the listener; it
    # would keep the user busy (and client control masters alive) otherwise.
    for child in $(pgrep -P "$listener" 2>/dev/null); do
        kill -TERM "$child" 2>/dev/null
    done
fi
stop_pids "$state/sshd.pid"
if [[ -f "$state/user" ]]; then
    user="$(cat "$state/user")"
    if [[ "$user" == qv-sftp-* ]] && id "$user" >/dev/null 2>&1; then
        with_user_database userdel --force "$user"
    fi
fi
if [[ -f "$state/private" ]]; then
    remove_private_folder sftp "$(cat "$state/private")"
fi
rm -rf "$state"
exit 0
