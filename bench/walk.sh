#!/bin/bash
# Times the engine's tree walks (folder sizing, name and content search) on
# the machine's cores, on 2 threads and on 1, against du, find and grep on
# the same tree in the same run, and prints the ratios (ours / theirs, lower
# is better; best of RUNS). The machine may be shared: the ratios, measured
# side by side, mean more than the seconds.
#   bench/walk.sh [BUILD_DIR]
# Sizes: TREE_FILES, TREE_FOLDERS, RUNS; the tree lives under BENCH_ROOT
# (removed afterwards).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
bench="$build/bench/quorvane-bench"
cmake --build "$build" --target quorvane-bench >/dev/null

TREE_FILES=${TREE_FILES:-200000}
TREE_FOLDERS=${TREE_FOLDERS:-10000}
RUNS=${RUNS:-5}
# The engine's threads run at a lower CPU and I/O priority than the program's
# window. REFERENCE=low runs du, find and grep at that priority too, a fair
# race on a machine that other work keeps busy.
reference=()
[[ "${REFERENCE:-}" == low ]] && reference=(nice -n 10 ionice -c2 -n7)
source "$root/bench/timing.sh"
enter_workspace quorvane-walk-bench

echo "cores: $(nproc); reference tools: ${reference[*]:-normal priority}; file system: $(stat -f -c %T .); load: $(cut -d' ' -f1-3 /proc/loadavg); building the tree..."
"$bench" fixture tree tree "$TREE_FILES" "$TREE_FOLDERS"
sync

# The results must agree before the times mean anything: on every thread
# count the same size, and the matches of find and grep, in path order.
for threads in 0 2 1; do
    sums=$("$bench" --threads $threads size tree | cut -d' ' -f1,3)
    expected="$(find tree -type f -printf '%s\n' | awk '{ s += $1 } END { print s }') $(find tree -type f | wc -l)"
    [[ "$sums" == "$expected" ]] || { echo "sizes differ on $threads threads: $sums, not $expected" >&2; exit 1; }
    diff <("$bench" --threads $threads search tree '*.txt') <(find tree -mindepth 1 -iname '*.txt' | sort) >/dev/null ||
        { echo "name search results differ from find on $threads threads" >&2; exit 1; }
    diff <("$bench" --threads $threads search --case --text gnubip tree) <(grep -rlF gnubip tree | sort) >/dev/null ||
        { echo "content search results differ from grep on $threads threads" >&2; exit 1; }
    diff <("$bench" --threads $threads search --text GnUbIp tree) <(grep -rliF GnUbIp tree | sort) >/dev/null ||
        { echo "content search, any case, differs from grep -i on $threads threads" >&2; exit 1; }
done

# Warm the cache once.
find tree >/dev/null; cat tree/*/* >/dev/null 2>&1 || true

du_s=$(best : "${reference[@]}" du -s tree)
find_t=$(best : "${reference[@]}" find tree -iname '*.txt')
grep_t=$(best : "${reference[@]}" grep -rlF zzzq tree)
grep_i=$(best : "${reference[@]}" grep -rliF ZzZq tree)
for threads in 0 2 1; do
    label=$([[ $threads == 0 ]] && echo "$(nproc) cores" || echo "$threads thread(s)")
    echo "-- engine on $label"
    report "size tree" "$(best : "$bench" --threads $threads size tree)" "$du_s" "du -s" 0.25
    report "name search *.txt" "$(best : "$bench" --threads $threads search tree '*.txt')" \
        "$find_t" "find -iname" 0.25
    report "content search" "$(best : "$bench" --threads $threads search --case --text zzzq tree)" \
        "$grep_t" "grep -rlF" 0.15
    report "content search, any case" "$(best : "$bench" --threads $threads search --text ZzZq tree)" \
        "$grep_i" "grep -rliF" 0.15
done
