#!/bin/bash
# Times making and checking a checksum file of a few hundred MiB (several
# large files) on the machine's cores and on one thread, against sha256sum
# on the same files in the same run, and prints the ratios (ours / theirs,
# lower is better; best of RUNS). sha256sum hashes one file after another;
# the engine hashes several at once.
#   bench/checksums.sh [BUILD_DIR]
# Sizes: FILES, MEBIBYTES (each); RUNS. The files live under BENCH_ROOT
# (removed afterwards).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
bench="$build/bench/quorvane-bench"
cmake --build "$build" --target quorvane-bench >/dev/null

FILES=${FILES:-8}
MEBIBYTES=${MEBIBYTES:-48}
RUNS=${RUNS:-3}
source "$root/bench/timing.sh"
enter_workspace quorvane-checksum-bench

echo "cores: $(nproc); file system: $(stat -f -c %T .); load: $(cut -d' ' -f1-3 /proc/loadavg); $FILES files of $MEBIBYTES MiB"
mkdir data
"$bench" fixture large data "$MEBIBYTES" "$FILES"
mapfile -t names < <(cd data && ls)

# The same file as the tool's, and each verifies the other's, before any time counts.
(cd data && sha256sum -- "${names[@]}" > ../theirs.sha256)
"$bench" checksum-create data ours.sha256 "${names[@]}"
cmp data/ours.sha256 theirs.sha256 || { echo "our checksum file differs from sha256sum's" >&2; exit 1; }
(cd data && sha256sum -c --status ours.sha256) || { echo "sha256sum -c rejects ours" >&2; exit 1; }
cp theirs.sha256 data/theirs.sha256
"$bench" checksum-verify data/theirs.sha256 >/dev/null || { echo "ours rejects sha256sum's" >&2; exit 1; }

cat data/* >/dev/null # warm the cache: the hashing is timed, not the disk
sum_in_data() { (cd data && sha256sum "$@"); }
theirs_create=$(best : sum_in_data -- "${names[@]}")
theirs_check=$(best : sum_in_data -c --status theirs.sha256)
for threads in 0 1; do
    label=$([[ $threads == 0 ]] && echo "$(nproc) cores" || echo "1 thread")
    echo "-- engine on $label"
    report "create" "$(best 'rm -f data/ours.sha256' "$bench" --threads $threads checksum-create data ours.sha256 "${names[@]}")" \
        "$theirs_create" "sha256sum" 1
    report "verify" "$(best : "$bench" --threads $threads checksum-verify data/theirs.sha256)" \
        "$theirs_check" "sha256sum -c" 1
done
