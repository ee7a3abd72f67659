#!/bin/bash
# Times quorvane-bench's search, pack and unpack against find, grep and the
# archiver tools run directly, on the same tree in the same run, and prints
# the ratios (ours / theirs, lower is better; best of RUNS).
#   bench/search.sh [BUILD_DIR]
# Sizes: TREE_FILES, TREE_FOLDERS, RUNS; the tree lives under BENCH_ROOT
# (removed afterwards).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(cd "${1:-$root/build}" && pwd)"
bench="$build/bench/quorvane-bench"
cmake --build "$build" --target quorvane-bench >/dev/null

TREE_FILES=${TREE_FILES:-200000}
TREE_FOLDERS=${TREE_FOLDERS:-10000}
RUNS=${RUNS:-3}
source "$root/bench/timing.sh"
enter_workspace quorvane-search-bench

echo "cores: $(nproc); file system: $(stat -f -c %T .); locale: ${LC_ALL:-${LANG:-unset}}; building the tree..."
"$bench" fixture tree tree "$TREE_FILES" "$TREE_FOLDERS"
mkdir -p pack-in
cp -a tree/d1 tree/d2 pack-in/
sync


# The results must agree before the times mean anything.
diff <("$bench" search tree '*1?7*' | sort) <(find tree -mindepth 1 -iname '*1?7*' | sort) >/dev/null ||
    { echo "name search results differ from find" >&2; exit 1; }
diff <("$bench" search --case --text zzzq tree | sort) <(grep -rlF zzzq tree | sort) >/dev/null ||
    { echo "content search results differ from grep" >&2; exit 1; }

# Warm the cache once.
find tree >/dev/null; cat tree/*/* >/dev/null 2>&1 || true

report "name search" "$(best : "$bench" search tree '*1?7*')" \
    "$(best : find tree -iname '*1?7*')" "find -iname" 0.6
report "content search" "$(best : "$bench" search --case --text zzzq tree)" \
    "$(best : grep -rlF zzzq tree)" "grep -rlF" 0.9
report "content search, any case" "$(best : "$bench" search --text ZzZq tree)" \
    "$(best : grep -rliF ZzZq tree)" "grep -rliF" 1.0
for ext in zip tar.gz; do
    report "pack .$ext" "$(best 'rm -f out.'$ext "$bench" pack --in pack-in --to out.$ext d1 d2)" \
        "$(best 'rm -f out.'$ext /usr/bin/bsdtar -a -c -f out.$ext -C pack-in ./d1 ./d2)" "bsdtar" 1.05
    report "unpack .$ext" "$(best 'rm -rf un; mkdir un' "$bench" unpack out.$ext un)" \
        "$(best 'rm -rf un; mkdir un' /usr/bin/bsdtar -x -f out.$ext -C un)" "bsdtar" 1.1
done
