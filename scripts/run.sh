#!/bin/bash
# Builds Quorvane (installing what it needs) and starts it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh" "$root/build"
exec "$root/build/src/app/quorvane" "$@"
