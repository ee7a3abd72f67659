# Server sessions (SFTP, FTP) and the listing parser.
target_sources(quorvane_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/RemoteEntry.h
    ${CMAKE_CURRENT_LIST_DIR}/RemoteListing.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RemoteListing.h
)
