#!/bin/bash
# Starts a private session bus with an unlocked keyring daemon (the Secret
# Service) for the keyring tests and writes STATE/server.env. Its own HOME
# and runtime folder keep the real user's keyrings out of reach.
#   keyring-start.sh STATE_DIR
set -uo pipefail
state="$1"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/server-kit.sh"

# What a run that was killed left here (its processes among it) goes first.
"$here/keyring-stop.sh" "$state"
mkdir -p "$state/home" "$state/run"
chmod 700 "$state/run"
for tool in /usr/bin/dbus-run-session /usr/bin/gnome-keyring-daemon; do
    [[ -x "$tool" ]] || server_unavailable "$tool is not installed (Debian packages dbus, gnome-keyring)"
done

start_private_session "$state" "$here/keyring-session.sh" "the keyring daemon" 10
