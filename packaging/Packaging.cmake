# The Debian package, made by CPack's DEB generator (scripts/package.sh runs
# it). CPack packages exactly what the install rules install, with the
# version of project() and the library dependencies that dpkg-shlibdeps finds
# in the executable; the rest of the control data is set here.
#
# CPack rather than dpkg-buildpackage and a debian/ folder: the project hands
# its users a binary package, not a source package for Debian's archive, and
# CPack takes the version number from project() instead of a second copy in
# debian/changelog, and the file list from the install rules instead of a
# second list in debian/*.install. What debhelper would add besides (the
# documentation folder, compressed changelog and manual page, stripping
# without the .comment section) is done below and in StripForDebian.cmake.
include(GNUInstallDirs)

set(packaging ${CMAKE_CURRENT_LIST_DIR})

# The changelog's newest entry is the version being built.
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${packaging}/changelog)
file(STRINGS ${packaging}/changelog changelog_head LIMIT_COUNT 1)
if(NOT changelog_head MATCHES "^quorvane \\(([^)]+)\\) " OR NOT CMAKE_MATCH_1 STREQUAL PROJECT_VERSION)
    message(FATAL_ERROR "${packaging}/changelog: the newest entry is not for version "
                        "${PROJECT_VERSION}; add one")
endif()

# Debian's documentation folder: the copyright statement and the changelog,
# compressed the way Debian policy asks (gzip -9n: no name or time inside).
set(docdir ${CMAKE_INSTALL_DATADIR}/doc/quorvane)
add_custom_command(
    OUTPUT ${PROJECT_BINARY_DIR}/packaging/changelog.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${packaging}/changelog ${PROJECT_BINARY_DIR}/packaging/changelog
    COMMAND gzip -9nf ${PROJECT_BINARY_DIR}/packaging/changelog
    DEPENDS ${packaging}/changelog
    VERBATIM)
add_custom_target(package_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
install(FILES ${packaging}/copyright ${PROJECT_BINARY_DIR}/packaging/changelog.gz
        DESTINATION ${docdir})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME quorvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY ${PROJECT_DESCRIPTION})
set(CPACK_PACKAGE_DESCRIPTION
    "Quorvane shows two folders side by side and works on them from the keyboard.
Each panel has a cursor, marks, tabs and a history; the function keys view,
edit, copy, move, make folders and delete the marked items. Copying, moving
and deleting run as background jobs. Archives open like folders, and SFTP,
FTP and SMB servers are browsed like local folders.")
set(CPACK_PACKAGE_CONTACT "The Quorvane developers <quorvane@users.noreply.github.com>")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://github.com/quorvane/quorvane)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_PRE_BUILD_SCRIPTS ${packaging}/StripForDebian.cmake)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
# Folders 0755 whatever the umask of the one who builds.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# Depends, besides the libraries: Qt's platform plugins, without which no
# window opens (libqt6gui6 only recommends them); the icon theme that is Qt's
# fallback where the desktop names none (so folders and files show type
# icons on any desktop), and Qt's SVG plugins (libqt6svg6), without which
# the theme's scalable icons do not load. Nothing links Qt Svg, so
# dpkg-shlibdeps cannot find the last one by itself.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, adwaita-icon-theme, libqt6svg6")
# Recommends: every tool Quorvane drives. Each serves one feature, and the
# program names the missing package when that feature is used, so the window
# works without any of them; apt installs recommendations by default, so a
# plain "apt install" gets all of them.
#   libarchive-tools (bsdtar), 7zip (7zz)   archives
#   openssh-client (sftp)                    SFTP servers
#   curl                                     FTP servers
#   smbclient; libglib2.0-bin (gio), gvfs-backends, gvfs-fuse
#                                            SMB share listing and mounting
#   udisks2 (udisksctl)                      ejecting drives and disk images
#   xdg-utils (xdg-open, xdg-mime)           opening files and the text editor
#   shared-mime-info                         file types
#   qt6-image-formats-plugins                previews of more image formats
#   qt6-wayland                              native windows on Wayland desktops
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS
    "libarchive-tools, 7zip, openssh-client, curl, smbclient, libglib2.0-bin, gvfs-backends, \
gvfs-fuse, udisks2, xdg-utils, shared-mime-info, qt6-image-formats-plugins, qt6-wayland")
# Suggests: services of the desktop session that most desktops have anyway:
# a Secret Service keyring for saved passwords, the avahi daemon for servers
# on the local network, and a terminal to open folders in.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "gnome-keyring, avahi-daemon, x-terminal-emulator")

include(CPack)
