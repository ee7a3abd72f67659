#!/bin/bash
# Times quorvane-bench's SFTP download and upload (the code of the window's
# transfer jobs: one RemoteSession, one shared connection per job) against
# `sftp -r` and `scp -r` on the same throwaway sshd in the same run, and prints
# the ratios against the faster of the two (lower is better; best of RUNS).
#   sudo bench/servers.sh [BUILD_DIR]
# Needs root: the sshd of the tests is started with a user of its own. Sizes:
# SMALL_FILES, SMALL_FOLDERS, LARGE_MB, RUNS.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
bench="$build/bench/quorvane-bench"
cmake --build "$build" --target quorvane-bench >/dev/null

SMALL_FILES=${SMALL_FILES:-2000}
SMALL_FOLDERS=${SMALL_FOLDERS:-20}
LARGE_MB=${LARGE_MB:-1024}
RUNS=${RUNS:-3}
source "$root/bench/timing.sh"
enter_workspace quorvane-servers-bench
work="$BENCH_ROOT"
state="$work/sshd"
trap '"$root/tests/servers/sshd-stop.sh" "$state" >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
"$root/tests/servers/sshd-start.sh" "$state" >/dev/null
# Not sourced: the password line holds quotes on purpose.
value() { sed -n "s/^$1=//p" "$state/server.env"; }
PORT="$(value PORT)" USER="$(value USER)" KEY="$(value KEY)"
home="$(value HOME)" # the server user's home, where the server side lives
export HOME="$work/client" XDG_CACHE_HOME="$work/client/.cache"
mkdir -p "$HOME"
unset SSH_AUTH_SOCK

options=(-o "UserKnownHostsFile=$work/known_hosts" -o GlobalKnownHostsFile=/dev/null
         -o StrictHostKeyChecking=accept-new -o IdentitiesOnly=yes -o "IdentityFile=$KEY"
         -o PasswordAuthentication=no -o LogLevel=ERROR)
WEXLO_SSH_OPTIONS="$(printf '%s\n' "UserKnownHostsFile=$work/known_hosts" GlobalKnownHostsFile=/dev/null \
    IdentitiesOnly=yes "IdentityFile=$KEY" PasswordAuthentication=no)"
export WEXLO_SSH_OPTIONS

echo "cores: $(nproc); building fixtures..."
"$bench" fixture tree "$home/small" "$SMALL_FILES" "$SMALL_FOLDERS" >/dev/null
"$bench" fixture large "$home/large" "$LARGE_MB" 1 >/dev/null
"$bench" fixture tree local-small "$SMALL_FILES" "$SMALL_FOLDERS" >/dev/null
"$bench" fixture large local-large "$LARGE_MB" 1 >/dev/null
chown -R "$USER:" "$home"
large_name="$(ls "$home/large")"
sync

sftp_get() { printf 'get -r "%s" "%s"\n' "$1" "$2" | sftp -q "${options[@]}" -P "$PORT" -b - "$USER@127.0.0.1"; }
sftp_put() { printf 'put -r "%s" "%s"\n' "$1" "$2" | sftp -q "${options[@]}" -P "$PORT" -b - "$USER@127.0.0.1"; }
scp_get() { scp -q -r "${options[@]}" -P "$PORT" "$USER@127.0.0.1:$1" "$2"; }
scp_put() { scp -q -r "${options[@]}" -P "$PORT" "$1" "$USER@127.0.0.1:$2"; }
ours_get() { "$bench" sftp-download 127.0.0.1 "$PORT" "$USER" "$1" "$2"; }
ours_put() { "$bench" sftp-upload 127.0.0.1 "$PORT" "$USER" "$1" "$2"; }

# ratio WHAT OURS SFTP SCP: against the faster of the two.
ratio() {
    local faster
    faster=$(awk -v a="$3" -v b="$4" 'BEGIN { print (a < b ? a : b) }')
    printf '%-28s ours %8.3f s   sftp -r %8.3f s   scp -r %8.3f s   ratio %5.2f   (goal <= 1.1)\n' \
        "$1" "$2" "$3" "$4" "$(awk -v a="$2" -v b="$faster" 'BEGIN { print a / b }')"
}

down="rm -rf down"
up="rm -rf '$home/up'"
ratio "download $SMALL_FILES small files" \
    "$(best "$down" ours_get "$home/small" down)" \
    "$(best "$down" sftp_get "$home/small" down)" "$(best "$down" scp_get "$home/small" down)"
ratio "upload $SMALL_FILES small files" \
    "$(best "$up" ours_put local-small "$home/up")" \
    "$(best "$up" sftp_put local-small "$home/up")" "$(best "$up" scp_put local-small "$home/up")"
ratio "download 1 x $LARGE_MB MiB" \
    "$(best "$down" ours_get "$home/large/$large_name" down)" \
    "$(best "$down" sftp_get "$home/large/$large_name" down)" \
    "$(best "$down" scp_get "$home/large/$large_name" down)"
ratio "upload 1 x $LARGE_MB MiB" \
    "$(best "$up" ours_put "local-large/$large_name" "$home/up")" \
    "$(best "$up" sftp_put "local-large/$large_name" "$home/up")" \
    "$(best "$up" scp_put "local-large/$large_name" "$home/up")"
