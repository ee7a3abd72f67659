#!/bin/bash
# Stops the server of ftp-start.sh and removes its state.
#   ftp-stop.sh STATE
set -uo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/server-kit.sh"
state="$1"
stop_pids "$state/ftp.pid"
rm -rf "$state"
exit 0
