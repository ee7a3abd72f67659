#!/bin/bash
# Times quorvane-bench's SFTP download and upload (the code of the window's
# transfer jobs: one RemoteSession, one shared connection per job) against
# `sftp -r` and `scp -r` on the same throwaway sshd in the same run, and prints
# the ratios against the faster of the two (lower is better). The three take
# turns within each of RUNS rounds, so a busy spell of the machine falls on
# all of them alike; each is given as the median of its rounds, and the
# spread of the rounds' own ratios is shown beside it.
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
RUNS=${RUNS:-7}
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

# median VALUES...: the middle one (the mean of the two middle ones).
median() {
    printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'
}

# compare WHAT PREPARE ARGS...: RUNS rounds of ours, sftp -r and scp -r in
# turn (the first to go changes from round to round), PREPARE run untimed
# before each; prints the medians, the ratio of ours to the faster
# reference's median, and the lowest and highest ratio of single rounds.
compare() {
    local what="$1" prepare="$2" kind=get tool round
    shift 2
    [[ "$what" == upload* ]] && kind=put
    local -a ours=() sftp=() scp=() ratios=() order=(ours sftp scp)
    local -A took=()
    for round in $(seq "$RUNS"); do
        for tool in "${order[@]}"; do
            eval "$prepare"
            took[$tool]=$(seconds "${tool}_$kind" "$@")
        done
        ours+=("${took[ours]}") sftp+=("${took[sftp]}") scp+=("${took[scp]}")
        ratios+=("$(awk -v o="${took[ours]}" -v a="${took[sftp]}" -v b="${took[scp]}" \
            'BEGIN { print o / (a < b ? a : b) }')")
        order=("${order[@]:1}" "${order[0]}")
    done
    local mo ma mb
    mo=$(median "${ours[@]}") ma=$(median "${sftp[@]}") mb=$(median "${scp[@]}")
    printf '%-28s ours %8.3f s   sftp -r %8.3f s   scp -r %8.3f s   ratio %5.2f   rounds %s-%s   (goal <= 1.1)\n' \
        "$what" "$mo" "$ma" "$mb" \
        "$(awk -v o="$mo" -v a="$ma" -v b="$mb" 'BEGIN { print o / (a < b ? a : b) }')" \
        "$(printf '%s\n' "${ratios[@]}" | sort -g | head -1 | xargs printf '%.2f')" \
        "$(printf '%s\n' "${ratios[@]}" | sort -g | tail -1 | xargs printf '%.2f')"
}

down="rm -rf down"
up="rm -rf '$home/up'"
compare "download $SMALL_FILES small files" "$down" "$home/small" down
compare "upload $SMALL_FILES small files" "$up" local-small "$home/up"
compare "download 1 x $LARGE_MB MiB" "$down" "$home/large/$large_name" down
compare "upload 1 x $LARGE_MB MiB" "$up" "local-large/$large_name" "$home/up"
