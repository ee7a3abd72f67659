#!/bin/bash
# Times quorvane-bench against the coreutils on the same trees in the same
# run and prints the ratios (ours / theirs, lower is better; best of RUNS).
#   bench/files.sh [BUILD_DIR]
# Sizes can be changed through FLAT, TREE_FILES, TREE_FOLDERS, LARGE_MB,
# LARGE_COUNT and RUNS; the trees live under BENCH_ROOT (removed afterwards).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
bench="$build/bench/quorvane-bench"
cmake --build "$build" --target quorvane-bench >/dev/null

FLAT=${FLAT:-100000}
TREE_FILES=${TREE_FILES:-200000}
TREE_FOLDERS=${TREE_FOLDERS:-10000}
LARGE_MB=${LARGE_MB:-512}
LARGE_COUNT=${LARGE_COUNT:-2}
RUNS=${RUNS:-3}
source "$root/bench/timing.sh"
enter_workspace quorvane-bench

echo "cores: $(nproc); file system: $(stat -f -c %T .); building fixtures..."
"$bench" fixture flat flat "$FLAT"
"$bench" fixture tree tree "$TREE_FILES" "$TREE_FOLDERS"
"$bench" fixture large large "$LARGE_MB" "$LARGE_COUNT"
sync


# Warm the cache once.
ls -l flat >/dev/null; du -s tree >/dev/null; cat large/* >/dev/null

report "list $FLAT files" "$(best : "$bench" list flat)" "$(best : ls -l flat)" "ls -l" 0.5
report "size $TREE_FILES-file tree" "$(best : "$bench" size tree)" "$(best : du -s tree)" "du -s" 0.9
report "copy tree" "$(best 'rm -rf copy' "$bench" copy tree copy)" \
    "$(best 'rm -rf copy' cp -a tree copy)" "cp -a" 1.15
report "copy $LARGE_COUNT x $LARGE_MB MiB" "$(best 'rm -rf copy' "$bench" copy large copy)" \
    "$(best 'rm -rf copy' cp -a large copy)" "cp -a" 1.1
report "remove tree" "$(best 'rm -rf copy; cp -a tree copy' "$bench" remove copy)" \
    "$(best 'rm -rf copy; cp -a tree copy' rm -rf copy)" "rm -rf" 1.0
