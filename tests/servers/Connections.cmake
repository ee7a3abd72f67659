# Saved connections, the keyring, SMB and network discovery: their tests and
# the servers they run against (Samba, a keyring daemon, gvfs, avahi), all on
# 127.0.0.1 or inside a private network namespace.
set(connection_servers_state ${CMAKE_CURRENT_BINARY_DIR}/connection-servers)
add_library(quorvane_connection_test_support INTERFACE)
target_compile_definitions(quorvane_connection_test_support INTERFACE
    QUORVANE_CONNECTION_SERVERS="${connection_servers_state}")
target_include_directories(quorvane_connection_test_support INTERFACE ${CMAKE_CURRENT_SOURCE_DIR})

list(APPEND test_sources
    ${CMAKE_CURRENT_LIST_DIR}/ConnectionServers.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ConnectionServers.h
    ${CMAKE_CURRENT_LIST_DIR}/ConnectionTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/KeychainTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/NetworkDiscoveryTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SmbTest.cpp
)
list(APPEND test_libraries quorvane_connection_test_support)

# Every server of this folder sets up the one fixture "servers", so the
# folder's tests need to name only that. Each server has a start and a stop
# test; a start script fails in CI when its server cannot run and otherwise
# leaves no state, which the tests read as "skip".
foreach(server smb keyring gvfs avahi)
    add_test(NAME servers.${server}.start
        COMMAND ${CMAKE_CURRENT_LIST_DIR}/${server}-start.sh ${connection_servers_state}/${server})
    add_test(NAME servers.${server}.stop
        COMMAND ${CMAKE_CURRENT_LIST_DIR}/${server}-stop.sh ${connection_servers_state}/${server})
    set_tests_properties(servers.${server}.start PROPERTIES FIXTURES_SETUP servers LABELS core TIMEOUT 60)
    set_tests_properties(servers.${server}.stop PROPERTIES FIXTURES_CLEANUP servers LABELS core TIMEOUT 60)
endforeach()
# A second Samba server that lets guests in.
add_test(NAME servers.smbguest.start
    COMMAND ${CMAKE_COMMAND} -E env SMB_GUESTS=yes
            ${CMAKE_CURRENT_LIST_DIR}/smb-start.sh ${connection_servers_state}/smbguest)
add_test(NAME servers.smbguest.stop
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/smb-stop.sh ${connection_servers_state}/smbguest)
set_tests_properties(servers.smbguest.start PROPERTIES FIXTURES_SETUP servers LABELS core TIMEOUT 60)
set_tests_properties(servers.smbguest.stop PROPERTIES FIXTURES_CLEANUP servers LABELS core TIMEOUT 60)
# A second avahi daemon on which nothing is ever announced but what a test
# publishes there itself: the network browser's "nothing found" hint.
add_test(NAME servers.avahiquiet.start
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/avahi-start.sh ${connection_servers_state}/avahiquiet)
add_test(NAME servers.avahiquiet.stop
    COMMAND ${CMAKE_CURRENT_LIST_DIR}/avahi-stop.sh ${connection_servers_state}/avahiquiet)
set_tests_properties(servers.avahiquiet.start PROPERTIES FIXTURES_SETUP servers LABELS core TIMEOUT 60)
set_tests_properties(servers.avahiquiet.stop PROPERTIES FIXTURES_CLEANUP servers LABELS core TIMEOUT 60)
if(NOT "FIXTURES_REQUIRED" IN_LIST test_properties)
    list(APPEND test_properties FIXTURES_REQUIRED servers)
endif()

# The command-line modes, run as processes exactly as a user runs them. Each
# script brings up its own servers in a private network namespace (the SMB
# mode always uses port 445; discovery must hear only what the test published).
if(TARGET quorvane)
    add_test(NAME servers.smbSharesMode
        COMMAND ${CMAKE_CURRENT_LIST_DIR}/smb-shares-mode.sh $<TARGET_FILE:quorvane>)
    add_test(NAME servers.discoverMode
        COMMAND ${CMAKE_CURRENT_LIST_DIR}/avahi-discover-mode.sh $<TARGET_FILE:quorvane>)
    add_test(NAME servers.discoverModeWithoutDaemon
        COMMAND ${CMAKE_CURRENT_LIST_DIR}/avahi-discover-mode.sh $<TARGET_FILE:quorvane> no-daemon)
    set_tests_properties(servers.smbSharesMode servers.discoverMode servers.discoverModeWithoutDaemon
        PROPERTIES LABELS ui SKIP_RETURN_CODE 77 TIMEOUT 60)
endif()
