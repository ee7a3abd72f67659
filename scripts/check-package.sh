#!/bin/bash
# Builds the Debian package and checks it the way Debian, a software centre and
# a user would: lintian; the AppStream data, the desktop entry and the manual
# page as installed; every package it names exists; then, as root, installs it
# with apt on this machine, runs the installed program's self-check and
# manual page, and removes it again, with what apt brought in for it.
#   scripts/check-package.sh [BUILD_DIR]      (default: build-package)
# A quorvane package installed before is replaced, and removed at the end.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
id=io.github.quorvane.Quorvane

deb="$("$root/scripts/package.sh" "${1:-$root/build-package}" | tail -1)"
echo "package: $deb"

work="$(mktemp -d "${TMPDIR:-/tmp}/quorvane-package-check-XXXXXXXX")"
installed_here=""
cleanup() {
    if [[ -n "$installed_here" ]]; then
        # shellcheck disable=SC2086
        env DEBIAN_FRONTEND=noninteractive apt-get purge -y -q -o DPkg::Lock::Timeout=120 \
            quorvane $installed_here >/dev/null || echo "could not remove: quorvane $installed_here" >&2
    fi
    rm -rf "$work"
}
trap cleanup EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}
field() { dpkg-deb --field "$deb" "$1"; }

version="$(field Version)"
[[ "$(field Package)" == quorvane ]] || fail "the package is not named quorvane"

echo "-- lintian"
# Every tag is shown, down to the pedantic ones; errors and warnings fail.
lintian_status=0
lintian --fail-on error,warning --info --pedantic "$deb" >"$work/lintian" 2>&1 || lintian_status=$?
grep -v '^running with root privileges' "$work/lintian" || true
((lintian_status == 0)) || fail "lintian found errors or warnings"

echo "-- the files as installed"
tree="$work/tree"
dpkg-deb --extract "$deb" "$tree"
for path in usr/bin/quorvane "usr/share/applications/$id.desktop" \
    "usr/share/icons/hicolor/scalable/apps/$id.svg" "usr/share/metainfo/$id.metainfo.xml" \
    usr/share/man/man1/quorvane.1.gz usr/share/doc/quorvane/copyright \
    usr/share/doc/quorvane/changelog.gz; do
    [[ -e "$tree/$path" ]] || fail "the package has no /$path"
done
desktop-file-validate "$tree/usr/share/applications/$id.desktop" ||
    fail "desktop-file-validate rejects the desktop entry"
appstreamcli validate --no-net --strict --explain "$tree/usr/share/metainfo/$id.metainfo.xml" ||
    fail "appstreamcli rejects the AppStream data"
# The tree as a whole: the data's launchable entry and icon are there too.
appstreamcli validate-tree --no-net --strict "$tree" >/dev/null ||
    fail "appstreamcli rejects the installed tree"
zcat "$tree/usr/share/doc/quorvane/changelog.gz" >"$work/changelog"
[[ "$(dpkg-parsechangelog -l "$work/changelog" -S Version)" == "$version" ]] ||
    fail "the changelog's newest entry is not version $version"
MANWIDTH=80 man --warnings -l "$tree/usr/share/man/man1/quorvane.1.gz" >"$work/page" 2>"$work/err" ||
    fail "man -l cannot render the page"
[[ ! -s "$work/err" ]] || fail "man warns about the page: $(cat "$work/err")"
grep -q -- "--selftest" "$work/page" || fail "the rendered page does not describe --selftest"

# The screenshot the AppStream data names is the one in this repository (a
# software centre loads it from the repository's address), at its real size.
python3 - "$tree/usr/share/metainfo/$id.metainfo.xml" "$root" <<'PY' || fail "the screenshot entry is wrong"
import struct, sys, xml.etree.ElementTree as ET
metainfo, root = sys.argv[1:]
images = ET.parse(metainfo).getroot().findall("./screenshots/screenshot/image")
assert images, "no screenshot"
for image in images:
    url = image.text.strip()
    marker = "/main/"
    assert marker in url, url
    path = root + "/" + url.split(marker, 1)[1]
    with open(path, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", path + " is no PNG"
    width, height = struct.unpack(">II", head[16:24])
    assert (str(width), str(height)) == (image.get("width"), image.get("height")), \
        f"{path} is {width}x{height}, the data says {image.get('width')}x{image.get('height')}"
PY

echo "-- every package it names exists"
known() {
    apt-cache show --no-all-versions "$1" >/dev/null 2>&1 && return 0
    # A virtual package: some real one provides it.
    apt-cache showpkg "$1" 2>/dev/null | sed -n '/^Reverse Provides:/,$p' | tail -n +2 | grep -q .
}
[[ -n "$(apt-cache policy libc6 | sed -n 's/^ *Candidate: //p' | grep -v '(none)')" ]] ||
    env DEBIAN_FRONTEND=noninteractive apt-get update -q >/dev/null
for relation in Depends Recommends Suggests; do
    IFS=',' read -ra entries <<<"$(field "$relation")"
    for entry in "${entries[@]}"; do
        found=""
        IFS='|' read -ra choices <<<"$entry"
        for choice in "${choices[@]}"; do
            name="$(awk '{print $1}' <<<"$choice")"
            known "$name" && found=yes && break
        done
        [[ -n "$found" ]] || fail "$relation: no package is known for '$entry'"
    done
done

echo "-- installed with apt, then removed"
[[ "$(id -u)" == 0 ]] || fail "installing needs root"
# A package left from before (installed by hand, or by a check that was
# killed) goes first, so that what is checked is this build's own install.
if dpkg-query -W -f='${db:Status-Abbrev}' quorvane 2>/dev/null | grep -q '^.[^n]'; then
    echo "removing the quorvane package installed before"
    env DEBIAN_FRONTEND=noninteractive apt-get purge -y -q -o DPkg::Lock::Timeout=120 quorvane \
        >/dev/null
fi
dpkg-query -W -f='${Package}:${Architecture}\n' | sort >"$work/before"
install() {
    env DEBIAN_FRONTEND=noninteractive apt-get install -y -q -o DPkg::Lock::Timeout=120 "$deb" \
        >"$work/apt.log" 2>&1
}
# A package list that has gone stale fails the download; fetch it once more.
if ! install; then
    env DEBIAN_FRONTEND=noninteractive apt-get update -q >/dev/null
    install || { cat "$work/apt.log" >&2; fail "apt-get install failed"; }
fi
dpkg-query -W -f='${Package}:${Architecture}\n' | sort >"$work/after"
installed_here="$(comm -13 "$work/before" "$work/after" | grep -v '^quorvane:' | tr '\n' ' ' || true)"
installed_here="${installed_here:- }"
[[ -z "${installed_here// /}" ]] || echo "apt brought in: $installed_here"

[[ "$(/usr/bin/quorvane --version)" == "quorvane $version" ]] ||
    fail "the installed program's version is not $version"
# The self-check in a home of its own, as the test suite runs it.
home="$work/home"
mkdir -p "$home/tmp"
if ! HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_CACHE_HOME="$home/.cache" \
    XDG_DATA_HOME="$home/.local/share" TMPDIR="$home/tmp" /usr/bin/quorvane --selftest \
    >"$work/selftest" 2>&1; then
    cat "$work/selftest" >&2
    fail "the installed quorvane --selftest failed"
fi
summary="$(tail -1 "$work/selftest")"
[[ "$summary" =~ ^[0-9]+\ passed,\ 0\ failed$ ]] || fail "no self-check summary: $summary"
echo "installed quorvane --selftest: ${summary%%,*}"
[[ "$(man -w quorvane)" == /usr/share/man/man1/quorvane.1.gz ]] || fail "man does not find quorvane(1)"
MANWIDTH=80 man quorvane 2>/dev/null | grep -q -- "--smb-shares HOST" || fail "man quorvane shows no page"

# shellcheck disable=SC2086
env DEBIAN_FRONTEND=noninteractive apt-get purge -y -q -o DPkg::Lock::Timeout=120 \
    quorvane $installed_here >/dev/null
installed_here=""
[[ ! -e /usr/bin/quorvane && ! -e "/usr/share/applications/$id.desktop" ]] ||
    fail "removing the package left its files behind"
echo "package checks passed"
