#!/bin/bash
# Stops the namespace of avahi-start.sh with everything in it.
#   avahi-stop.sh STATE_DIR
state="$1"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/server-kit.sh"
stop_pids "$state/namespace.pid"
rm -rf "$state"
