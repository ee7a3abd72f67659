# Local network service discovery through the avahi daemon's client library,
# driven by Qt's event loop.
pkg_check_modules(AVAHI_CLIENT REQUIRED IMPORTED_TARGET GLOBAL avahi-client)
target_sources(quorvane_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/AvahiQtPoll.cpp
    ${CMAKE_CURRENT_LIST_DIR}/AvahiQtPoll.h
    ${CMAKE_CURRENT_LIST_DIR}/ServiceBrowser.h
    ${CMAKE_CURRENT_LIST_DIR}/ServiceBrowser_avahi.cpp
)
target_link_libraries(quorvane_core PUBLIC PkgConfig::AVAHI_CLIENT)
