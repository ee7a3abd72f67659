# The mount table from /proc/self/mountinfo, and volume labels from udev.
target_sources(quorvane_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/MountTable.h
    ${CMAKE_CURRENT_LIST_DIR}/MountTable_linux.cpp
)
