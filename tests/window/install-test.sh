#!/bin/bash
# cmake --install puts the program, a valid desktop entry that opens folders
# and the icon where desktops look for them.
#   install-test.sh BUILD_DIR
set -euo pipefail
build="$1"
prefix="$(mktemp -d "${TMPDIR:-/tmp}/quorvane-install-XXXXXXXX")"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "FAIL: $*" >&2; exit 1; }
[[ -x "$prefix/bin/quorvane" ]] || fail "no executable in bin/"
entry="$prefix/share/applications/quorvane.desktop"
[[ -f "$entry" ]] || fail "no desktop entry"
desktop-file-validate "$entry" || fail "the desktop entry does not validate"
grep -qx 'MimeType=inode/directory;' "$entry" || fail "the entry does not offer to open folders"
grep -q '^Categories=.*FileManager;' "$entry" || fail "the entry is not in the FileManager category"
grep -q '^Exec=quorvane %F$' "$entry" || fail "the entry does not pass the folders on"
[[ -f "$prefix/share/icons/hicolor/scalable/apps/quorvane.svg" ]] || fail "no icon"
echo "install test passed"
