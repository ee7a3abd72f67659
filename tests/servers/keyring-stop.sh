#!/bin/bash
# Stops what keyring-start.sh started and removes its state.
#   keyring-stop.sh STATE_DIR
state="$1"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/server-kit.sh"
stop_pids "$state/session.pid"
rm -rf "$state"
