#!/bin/bash
# Fails when a C++ file differs from what .clang-format makes of it.
#   scripts/check-format.sh        check
#   scripts/check-format.sh -i     reformat in place
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
mapfile -t files < <(git ls-files -- '*.cpp' '*.h' ; git ls-files --others --exclude-standard -- '*.cpp' '*.h')
((${#files[@]})) || exit 0
if [[ "${1:-}" == "-i" ]]; then
    clang-format -i "${files[@]}"
else
    clang-format --dry-run --Werror "${files[@]}"
fi
