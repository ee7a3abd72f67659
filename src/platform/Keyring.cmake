# The credential store behind Keychain: the Secret Service through libsecret.
pkg_check_modules(LIBSECRET REQUIRED IMPORTED_TARGET GLOBAL libsecret-1)
target_sources(quorvane_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/KeyringBackend.h
    ${CMAKE_CURRENT_LIST_DIR}/KeyringBackend_libsecret.cpp
)
target_link_libraries(quorvane_core PUBLIC PkgConfig::LIBSECRET)
