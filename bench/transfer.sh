#!/bin/bash
# Times the transfer engine (quorvane-bench copy/remove) against cp -a and
# rm -rf on the same trees in the same run, on every core and on 2 threads,
# and prints the ratios (ours / theirs, lower is better; best of RUNS).
#   bench/transfer.sh [BUILD_DIR]
# Sizes: LARGE_MB, LARGE_COUNT, SMALL_FILES, SMALL_FOLDERS, META_FILES,
# META_FOLDERS, RUNS; the trees live under BENCH_ROOT (removed afterwards).
# Verified copies (one large file, the small-files tree) are timed against
# the same copies unverified, and unverified followed by sync, which writes
# out as much as verifying does; ONLY=verify runs just those rows.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
bench="$build/bench/quorvane-bench"
cmake --build "$build" --target quorvane-bench >/dev/null

LARGE_MB=${LARGE_MB:-200}
LARGE_COUNT=${LARGE_COUNT:-4}
SMALL_FILES=${SMALL_FILES:-50000}
SMALL_FOLDERS=${SMALL_FOLDERS:-500}
META_FILES=${META_FILES:-100000}
META_FOLDERS=${META_FOLDERS:-5000}
RUNS=${RUNS:-3}
# The engine's threads run at a lower CPU and I/O priority than the program's
# window. REFERENCE=low runs cp and rm at that priority too, a fair race on
# a machine that other work keeps busy.
reference=()
[[ "${REFERENCE:-}" == low ]] && reference=(nice -n 10 ionice -c2 -n7)
source "$root/bench/timing.sh"
enter_workspace quorvane-transfer-bench

echo "cores: $(nproc); reference tools: ${reference[*]:-normal priority}; load: $(cut -d' ' -f1-3 /proc/loadavg); file system: $(stat -f -c %T .)"
echo "building fixtures..."
"$bench" fixture large large "$LARGE_MB" "$LARGE_COUNT"
"$bench" fixture small small "$SMALL_FILES" "$SMALL_FOLDERS"
[[ "${ONLY:-}" == verify ]] || "$bench" fixture meta meta "$META_FILES" "$META_FOLDERS"
sync
cat large/* >/dev/null
du -s small >/dev/null
[[ "${ONLY:-}" == verify ]] || du -s meta >/dev/null

# verify_row WHAT SOURCE: a verified copy against an unverified one, and
# against an unverified one that is then synced (the write-out verifying
# cannot skip). The synced figure includes syncing the rest of the disk.
verify_row() {
    local what="$1" source="$2" plain synced verified
    plain="$(best 'rm -rf copy; sync' "$bench" copy "$source" copy)"
    synced="$(best 'rm -rf copy; sync' bash -c '"$0" copy "$1" copy && sync' "$bench" "$source")"
    verified="$(best 'rm -rf copy; sync' "$bench" copy --verify "$source" copy)"
    report "verified copy $what" "$verified" "$plain" "unverified" "the price of verifying"
    report "verified copy $what" "$verified" "$synced" "unv. + sync" "the price beyond writing out"
    rm -rf copy
}

verify_row "1 x $LARGE_MB MiB" large/large-0.bin
verify_row "$SMALL_FILES x 4 KiB" small
[[ "${ONLY:-}" == verify ]] && exit 0

# copy_row WHAT TREE GOAL: ours on every core and on 2 threads, against cp -a.
copy_row() {
    local what="$1" tree="$2" goal="$3" theirs
    theirs="$(best 'rm -rf copy' "${reference[@]}" cp -a "$tree" copy)"
    report "copy $what" "$(best 'rm -rf copy' "$bench" copy "$tree" copy)" "$theirs" "cp -a" "$goal"
    report "copy $what (2 threads)" "$(best 'rm -rf copy' "$bench" copy --threads 2 "$tree" copy)" \
        "$theirs" "cp -a" "single-thread figure"
    rm -rf copy
}

copy_row "$LARGE_COUNT x $LARGE_MB MiB" large 0.8
copy_row "$SMALL_FILES x 4 KiB" small 0.5
copy_row "tree with metadata" meta 0.5

theirs="$(best 'rm -rf copy; cp -a meta copy' "${reference[@]}" rm -rf copy)"
report "remove tree" "$(best 'rm -rf copy; cp -a meta copy' "$bench" remove copy)" "$theirs" \
    "rm -rf" 0.75
report "remove tree (2 threads)" \
    "$(best 'rm -rf copy; cp -a meta copy' "$bench" remove --threads 2 copy)" "$theirs" "rm -rf" \
    "single-thread figure"

# The main thread's event loop while 16 engine threads copy (goal: no stall above 50 ms).
rm -rf copy
printf '%-30s ' "event loop, 16-thread copy"
"$bench" copy-latency --threads 16 meta copy
