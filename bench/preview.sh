#!/bin/bash
# The viewer open while the cursor moves through 200 mixed files (pictures of
# 24 megapixels, texts, PDFs): the longest the main thread was held, by an
# event-loop probe; and the time from F3 to the first screen of a 4 GiB
# (sparse) text file.
#   bench/preview.sh [BUILD_DIR]
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
cmake --build "$build" --target quorvane-preview-bench >/dev/null
source "$root/bench/timing.sh"
enter_workspace quorvane-preview-bench
mkdir -p "$BENCH_ROOT/config"
export XDG_CONFIG_HOME="$BENCH_ROOT/config"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
echo "cores: $(nproc)"
"$build/bench/quorvane-preview-bench" "$BENCH_ROOT"
