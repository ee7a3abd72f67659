# The download mark: the freedesktop origin attribute, an extended attribute.
target_sources(quorvane_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/Quarantine.h
    ${CMAKE_CURRENT_LIST_DIR}/Quarantine_linux.cpp
)
