#!/bin/bash
# Stops the Samba server of smb-start.sh and removes its state.
#   smb-stop.sh STATE_DIR
state="$1"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/server-kit.sh"
stop_pids "$state/smbd.pid" "$state/dcerpcd.pid"
rm -rf "$state"
