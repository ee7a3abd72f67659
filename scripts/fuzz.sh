#!/bin/bash
# Builds the libFuzzer targets with clang in their own folder and runs each for
# a bounded time. Exits non-zero when a target crashes or fails a check.
#   scripts/fuzz.sh [SECONDS_PER_TARGET]     (default 30)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$root/build-fuzz"
seconds="${1:-30}"

if [[ ! -f "$build/build.ninja" ]]; then
    CC=clang CXX=clang++ cmake -S "$root/fuzz" -B "$build" -G Ninja -DQUORVANE_FUZZ=ON \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build"

status=0
for target in remote_listing; do
    corpus="$build/corpus/$target"
    mkdir -p "$corpus" "$build/artifacts/$target"
    echo "fuzzing $target for $seconds s"
    # The seed corpus stays read-only; new inputs go to the build folder.
    if ! "$build/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=0 -artifact_prefix="$build/artifacts/$target/" \
        "$corpus" "$root/fuzz/corpus/$target" >"$build/$target.log" 2>&1; then
        tail -n 40 "$build/$target.log"
        echo "FAILED: $target (inputs in $build/artifacts/$target/)"
        status=1
    else
        tail -n 1 "$build/$target.log"
    fi
done
exit $status
