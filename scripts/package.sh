#!/bin/bash
# Builds the Debian package of Quorvane and prints its path.
#   scripts/package.sh [BUILD_DIR]      (default: build-package)
# The package is made by CPack from its own build folder: the program built
# with Debian's compiler and linker flags (dpkg-buildflags: hardening,
# fortified functions), without the tests, installed under /usr, stripped,
# with the library dependencies that dpkg-shlibdeps finds.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build-package}"
mkdir -p "$build"
build="$(cd "$build" && pwd)"

if [[ ! -f "$build/build.ninja" ]]; then
    # CMake reads these once, when it configures. CMake has no CPPFLAGS, so
    # the preprocessor flags (_FORTIFY_SOURCE) go with the compiler's.
    cd "$root"
    export DEB_BUILD_MAINT_OPTIONS="hardening=+all"
    export CFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CFLAGS)"
    export CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
    export LDFLAGS="$(dpkg-buildflags --get LDFLAGS)"
fi
# setup.sh installs what scripts/packages.txt lists, then configures once and builds.
"$root/scripts/setup.sh" "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUORVANE_TESTS=OFF \
    -DCMAKE_INSTALL_PREFIX=/usr

cd "$build"
rm -f quorvane_*.deb
cpack -G DEB --config CPackConfig.cmake >cpack.log 2>&1 || {
    cat cpack.log >&2
    exit 1
}
shopt -s nullglob
debs=("$build"/quorvane_*.deb)
((${#debs[@]} == 1)) || {
    echo "cpack made ${#debs[@]} packages, not one" >&2
    exit 1
}
echo "${debs[0]}"
