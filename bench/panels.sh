#!/bin/bash
# Times a panel opening a folder of many entries (list, sort, rows, first
# paint) against `ls -l` on the same folder in the same run, and reports the
# heap the open folder holds per entry beyond the names. Best of RUNS.
# Also the longest the event loop waited (an event-loop latency probe) while
# the folder was opened, sorted by size, marked all and quick-filtered; the worst of RUNS,
# goal <= 100 ms each.
#   bench/panels.sh [BUILD_DIR]
# ENTRIES, RUNS and BENCH_ROOT can be changed; the folder is removed afterwards.
# REFERENCE_BUILD, another build folder (an older version), runs its panel
# benchmark on the same folder in the same run for comparison.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
cmake --build "$build" --target quorvane-bench quorvane-panel-bench >/dev/null
ENTRIES=${ENTRIES:-100000}
RUNS=${RUNS:-3}
source "$root/bench/timing.sh"
enter_workspace quorvane-panel-bench
mkdir -p "$BENCH_ROOT/config"
# The panel stores its tabs and sort order; keep them out of the user's files.
export XDG_CONFIG_HOME="$BENCH_ROOT/config"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}

echo "cores: $(nproc); file system: $(stat -f -c %T .); making $ENTRIES entries..."
"$build/bench/quorvane-bench" fixture flat flat "$ENTRIES"
sync
ls -l flat >/dev/null

best_ls=""
for _ in $(seq "$RUNS"); do
    start=$(date +%s.%N)
    ls -l flat >/dev/null
    end=$(date +%s.%N)
    t=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }')
    if [[ -z "$best_ls" ]] || awk -v t="$t" -v b="$best_ls" 'BEGIN { exit !(t < b) }'; then best_ls=$t; fi
done

worst() { awk -v k="$1" '$1 == k { if ($2 > m) m = $2 } END { printf "%.1f", m }' <<<"$2"; }
stalls() {
    printf '%-10s longest event-loop wait: open %6.1f ms, sort %6.1f ms, mark all %6.1f ms, quick filter %6.1f ms (worst of %s; goal <= 100)\n' \
        "$1" "$(worst open_stall_ms "$2")" "$(worst sort_stall_ms "$2")" "$(worst mark_all_stall_ms "$2")" "$(worst filter_stall_ms "$2")" "$RUNS"
}

best_open="" best_report="" all_reports=""
for _ in $(seq "$RUNS"); do
    report=$("$build/bench/quorvane-panel-bench" flat)
    all_reports+=$report$'\n'
    t=$(awk '$1 == "open" { print $2 }' <<<"$report")
    if [[ -z "$best_open" ]] || awk -v t="$t" -v b="$best_open" 'BEGIN { exit !(t < b) }'; then
        best_open=$t best_report=$report
    fi
done
reference_reports=""
if [[ -n "${REFERENCE_BUILD:-}" ]]; then
    for _ in $(seq "$RUNS"); do
        reference_reports+=$("$REFERENCE_BUILD/bench/quorvane-panel-bench" flat || true)$'\n'
    done
fi

value() { awk -v k="$1" '$1 == k { print $2 }' <<<"$best_report"; }
printf 'open %s entries        panel %8.3f s   ls -l %8.3f s   ratio %5.2f   (goal <= 1)\n' \
    "$(value entries)" "$best_open" "$best_ls" "$(awk -v a="$best_open" -v b="$best_ls" 'BEGIN { print a / b }')"
printf 'heap per entry beyond names  %6.1f bytes (names %.1f bytes; goal <= 300)\n' \
    "$(value bytes_per_entry)" "$(value name_bytes_per_entry)"
printf 'cursor move %.3f ms, page down %.3f ms, end %.3f ms (each with its repaint)\n' \
    "$(value cursor_move_ms)" "$(value page_down_ms)" "$(value end_ms)"
stalls panel "$all_reports"
if [[ -n "$reference_reports" ]]; then
    stalls reference "$reference_reports"
fi
