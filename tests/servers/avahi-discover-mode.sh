#!/bin/bash
# Runs "quorvane --discover" exactly as a user would: against a private avahi
# daemon in its own network namespace with services published there, or
# (with "no-daemon") with no daemon at all.
#   avahi-discover-mode.sh QUORVANE_EXECUTABLE [no-daemon]
set -uo pipefail
exe="$1"
mode="${2:-published}"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
source "$here/server-kit.sh"
skip=77

work="$(mktemp -d "${TMPDIR:-/tmp}/quorvane-discover-mode-XXXXXXXX")"
publishers=()
cleanup() {
    local pid
    for pid in "${publishers[@]}"; do kill "$pid" 2>/dev/null; done
    wait 2>/dev/null
    "$here/avahi-stop.sh" "$work/avahi"
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/home"
run=(env HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache"
     TMPDIR="$work")

if [[ "$mode" == no-daemon ]]; then
    expected=$'Local network access is off for Quorvane: Daemon not running. Start the avahi daemon (avahi-daemon) to find servers on the local network.\n0 server(s) found'
    run+=(DBUS_SYSTEM_BUS_ADDRESS="unix:path=$work/no-bus-here")
else
    "$here/avahi-start.sh" "$work/avahi" || exit 1
    [[ -f "$work/avahi/server.env" ]] || exit $skip
    source "$work/avahi/server.env"
    export DBUS_SYSTEM_BUS_ADDRESS
    # publish NAME TYPE PORT [avahi-publish options]; registered() waits for all.
    publish() {
        local name="$1" type="$2" port="$3" out="$work/publish-${#publishers[@]}"
        shift 3
        : >"$out"
        /usr/bin/avahi-publish -s "$@" "$name" "$type" "$port" >"$out" 2>&1 &
        publishers+=($!)
    }
    registered() {
        local out i
        for out in "$work"/publish-*; do
            for ((i = 0; i < 100; i++)); do
                grep -q 'Established' "$out" && break
                sleep 0.1
            done
            grep -q 'Established' "$out" || { echo "could not publish: $(cat "$out")"; exit 1; }
        done
    }
    publish "Test Box" _smb._tcp 1445
    publish "Test Box" _sftp-ssh._tcp 2222
    publish "Test Box" _ssh._tcp 2222
    # Its host has no address record, so it never resolves.
    publish "Ghost" _ftp._tcp 2121 -H ghost.local
    publish "Printer" _ipp._tcp 631
    registered
    expected=$'FTP\tGhost\tunresolved:21\nSFTP\tTest Box\tquorvane-test.local:2222\nSMB\tTest Box\tquorvane-test.local:1445\n3 server(s) found'
    run=(/usr/bin/nsenter --net --target "$NAMESPACE_PID" "${run[@]}")
fi

actual="$("${run[@]}" "$exe" --discover --smb-shares 127.0.0.1 2>"$work/stderr"; echo "exit $?")"
if [[ "$actual" != "$expected"$'\n'"exit 0" ]]; then
    printf 'FAIL --discover\n--- expected\n%s\nexit 0\n--- got\n%s\n' "$expected" "$actual"
    exit 1
fi
if [[ -s "$work/stderr" ]]; then
    echo "FAIL --discover wrote to standard error: $(cat "$work/stderr")"
    exit 1
fi
echo "ok   --discover ($mode)"
