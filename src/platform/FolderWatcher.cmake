# A folder's changes through inotify, settled on Qt's event loop.
target_sources(quorvane_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/FolderWatcher.h
    ${CMAKE_CURRENT_LIST_DIR}/FolderWatcher_linux.cpp
)
