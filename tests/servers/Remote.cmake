# Server sessions: the listing parser, and SFTP and FTP sessions against a real
# sshd and FTP server started by the scripts next to this file.
set(remote_servers_state ${CMAKE_CURRENT_BINARY_DIR}/remote-servers)
add_library(quorvane_remote_test_support INTERFACE)
target_compile_definitions(quorvane_remote_test_support INTERFACE
    QUORVANE_REMOTE_SERVERS="${remote_servers_state}")

list(APPEND test_sources
    ${CMAKE_CURRENT_LIST_DIR}/RemoteListingTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RemoteServers.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RemoteServers.h
    ${CMAKE_CURRENT_LIST_DIR}/RemoteSessionTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RemoteTransferTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/RemoteUploadTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SshConfigTest.cpp
)
list(APPEND test_libraries quorvane_remote_test_support)

# Both servers set up the folder's one fixture, "servers", so every test here
# needs to name only that. In CI a server that cannot start fails its start
# test; elsewhere it writes no state and the tests that need it skip.
foreach(server sshd ftp)
    add_test(NAME servers.${server}.start
        COMMAND ${CMAKE_CURRENT_LIST_DIR}/${server}-start.sh ${remote_servers_state}/${server})
    add_test(NAME servers.${server}.stop
        COMMAND ${CMAKE_CURRENT_LIST_DIR}/${server}-stop.sh ${remote_servers_state}/${server})
    set_tests_properties(servers.${server}.start PROPERTIES FIXTURES_SETUP servers LABELS core TIMEOUT 60)
    set_tests_properties(servers.${server}.stop PROPERTIES FIXTURES_CLEANUP servers LABELS core TIMEOUT 60)
endforeach()
if(NOT "FIXTURES_REQUIRED" IN_LIST test_properties)
    list(APPEND test_properties FIXTURES_REQUIRED servers)
endif()
