# Timing helpers shared by the benchmark scripts (sourced; RUNS must be set).

# seconds COMMAND...: wall time of one run, output discarded.
seconds() {
    local start end
    start=$(date +%s.%N)
    "$@" >/dev/null
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }' 
}

# best PREPARE COMMAND...: the fastest of RUNS runs, PREPARE run untimed before each.
best() {
    local prepare="$1" best="" t
    shift
    for _ in $(seq "$RUNS"); do
        eval "$prepare"
        t=$(seconds "$@")
        if [[ -z "$best" ]] || awk -v t="$t" -v b="$best" 'BEGIN { exit !(t < b) }'; then best=$t; fi
    done
    echo "$best"
}

report() {
    local what="$1" ours="$2" theirs="$3" reference="$4" goal="$5"
    printf '%-30s ours %8.3f s   %-12s %8.3f s   ratio %5.2f   (goal <= %s)\n' \
        "$what" "$ours" "$reference" "$theirs" "$(awk -v a="$ours" -v b="$theirs" 'BEGIN { print a / b }')" "$goal"
}

# enter_workspace NAME: a fresh folder NAME-XXXXXXXX inside BENCH_ROOT (which
# picks the file system; default $TMPDIR), removed when the script ends,
# becomes the working folder. Its own folder each time: two runs at once, or
# another user's, never remove each other's trees.
enter_workspace() {
    BENCH_ROOT=$(mktemp -d "${BENCH_ROOT:-${TMPDIR:-/tmp}}/$1-XXXXXXXX")
    trap 'rm -rf "$BENCH_ROOT"' EXIT
    cd "$BENCH_ROOT"
}
