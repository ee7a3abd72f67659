# Saved connections, their passwords, SMB shares and network discovery.
target_sources(quorvane_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/Connection.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Connection.h
    ${CMAKE_CURRENT_LIST_DIR}/ConnectionStore.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ConnectionStore.h
    ${CMAKE_CURRENT_LIST_DIR}/Keychain.cpp
    ${CMAKE_CURRENT_LIST_DIR}/Keychain.h
    ${CMAKE_CURRENT_LIST_DIR}/LoginName.cpp
    ${CMAKE_CURRENT_LIST_DIR}/LoginName.h
)
target_sources(quorvane_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/SMB.cpp
    ${CMAKE_CURRENT_LIST_DIR}/SMB.h
)
target_sources(quorvane_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/NetworkDiscovery.cpp
    ${CMAKE_CURRENT_LIST_DIR}/NetworkDiscovery.h
)
