#!/bin/bash
# cmake --install puts the program, a valid desktop entry that opens folders,
# the icon, the AppStream data and the manual page where desktops, software
# centres and man look for them, each named by the application id.
#   install-test.sh BUILD_DIR
set -euo pipefail
build="$1"
id=io.github.quorvane.Quorvane
prefix="$(mktemp -d "${TMPDIR:-/tmp}/quorvane-install-XXXXXXXX")"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null

fail() { echo "FAIL: $*" >&2; exit 1; }
[[ -x "$prefix/bin/quorvane" ]] || fail "no executable in bin/"
entry="$prefix/share/applications/$id.desktop"
[[ -f "$entry" ]] || fail "no desktop entry"
desktop-file-validate "$entry" || fail "the desktop entry does not validate"
grep -qx 'MimeType=inode/directory;' "$entry" || fail "the entry does not offer to open folders"
grep -q '^Categories=.*FileManager;' "$entry" || fail "the entry is not in the FileManager category"
grep -q '^Exec=quorvane %F$' "$entry" || fail "the entry does not pass the folders on"
grep -qx "Icon=$id" "$entry" || fail "the entry does not name the icon by the application id"
[[ -f "$prefix/share/icons/hicolor/scalable/apps/$id.svg" ]] || fail "no icon"
metainfo="$prefix/share/metainfo/$id.metainfo.xml"
[[ -f "$metainfo" ]] || fail "no AppStream data"
grep -q "<id>$id</id>" "$metainfo" || fail "the AppStream data has another id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
    fail "the AppStream data does not launch the desktop entry"
appstreamcli validate --no-net --strict "$metainfo" >/dev/null ||
    fail "the AppStream data does not validate"
[[ -f "$prefix/share/man/man1/quorvane.1.gz" ]] || fail "no manual page"
man --warnings -l "$prefix/share/man/man1/quorvane.1.gz" 2>&1 >/dev/null | grep . &&
    fail "the installed manual page does not render cleanly"
echo "install test passed"
