# Moving to the Trash: the freedesktop home trash and per-volume trashes.
target_sources(quorvane_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/Trash.h
    ${CMAKE_CURRENT_LIST_DIR}/Trash_linux.cpp
)
