# Server sessions: the listing parser, and SFTP and FTP against real servers
# started by the scripts next to this file.
list(APPEND test_sources
    ${CMAKE_CURRENT_LIST_DIR}/RemoteListingTest.cpp
)
