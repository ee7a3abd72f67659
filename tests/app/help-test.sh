#!/bin/bash
# "--help" and "--version" as a user runs them: on standard output, nothing on
# standard error, no display needed, a failed write reported in the exit
# status; and the manual page made from them renders and lists every option.
#   help-test.sh QUORVANE_EXECUTABLE PROJECT_VERSION MANUAL_PAGE
set -euo pipefail
exe="$1"
version="$2"
page="$3"
work="$(mktemp -d "${TMPDIR:-/tmp}/quorvane-help-XXXXXXXX")"
trap 'rm -rf "$work"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# With no display at all: a mode that opened a window would fail here.
run() { env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$exe" "$@"; }

run --version >"$work/version" 2>"$work/err" || fail "--version exited $?"
[[ "$(cat "$work/version")" == "quorvane $version" ]] ||
    fail "--version printed '$(cat "$work/version")', not 'quorvane $version'"
[[ ! -s "$work/err" ]] || fail "--version wrote to standard error: $(cat "$work/err")"

run --help >"$work/help" 2>"$work/err" || fail "--help exited $?"
[[ ! -s "$work/err" ]] || fail "--help wrote to standard error: $(cat "$work/err")"
head -1 "$work/help" | grep -q '^Usage: quorvane ' || fail "--help does not begin with the usage"
if long="$(awk 'length($0) > 79' "$work/help")" && [[ -n "$long" ]]; then
    fail "--help has lines wider than 79 columns: $long"
fi
options="$(grep -o -- '--[a-z][a-z-]*' "$work/help" | sort -u)"
for option in --selftest --discover --smb-shares --snapshot --help --version; do
    grep -qx -- "$option" <<<"$options" || fail "--help does not mention $option"
done

for mode in --help --version; do
    if run "$mode" >/dev/full 2>/dev/null; then
        fail "$mode into a full disk reported success"
    fi
done

# The page: man reads it without a warning, and shows every option of the
# help text and the version.
MANWIDTH=80 man --warnings -l "$page" >"$work/page" 2>"$work/err" || fail "man -l failed"
[[ ! -s "$work/err" ]] || fail "man warns about the page: $(cat "$work/err")"
for option in $options; do
    grep -q -- "$option" "$work/page" || fail "the manual page lacks $option"
done
grep -q "quorvane $version" "$work/page" || fail "the manual page does not name version $version"
echo "help test passed"
