#!/bin/bash
# Starts a private session bus with an unlocked keyring daemon (the Secret
# Service) for the keyring tests and writes STATE/server.env. Its own HOME
# and runtime folder keep the real user's keyrings out of reach.
#   keyring-start.sh STATE_DIR
set -uo pipefail
state="$1"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/connections-kit.sh"

rm -rf "$state"
mkdir -p "$state/home" "$state/run"
chmod 700 "$state/run"
for tool in /usr/bin/dbus-run-session /usr/bin/gnome-keyring-daemon; do
    [[ -x "$tool" ]] || server_unavailable "$tool is not installed (Debian packages dbus, gnome-keyring)"
done

HOME="$state/home" XDG_DATA_HOME="$state/home/.local/share" XDG_CONFIG_HOME="$state/home/.config" \
XDG_RUNTIME_DIR="$state/run" setsid /usr/bin/dbus-run-session -- "$here/keyring-session.sh" "$state" \
    </dev/null >"$state/session.log" 2>&1 &
echo $! > "$state/session.pid"

for ((i = 0; i < 100; i++)); do
    [[ -f "$state/server.env" ]] && { echo "keyring daemon up"; exit 0; }
    kill -0 "$(cat "$state/session.pid")" 2>/dev/null || break
    sleep 0.1
done
server_unavailable "the keyring daemon did not start: $(tail -5 "$state/session.log")"
