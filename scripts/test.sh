#!/bin/bash
# Builds Quorvane with its tests (installing what it needs) and runs every test.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh" "$root/build"
cd "$root/build"
exec ctest --output-on-failure -j "$(nproc)" "$@"
