# The windows that list, edit and find connections and ask for logins.
if(TARGET quorvane_ui)
    target_sources(quorvane_ui PRIVATE
        ${CMAKE_CURRENT_LIST_DIR}/ui/ConnectionEditor.cpp
        ${CMAKE_CURRENT_LIST_DIR}/ui/ConnectionEditor.h
        ${CMAKE_CURRENT_LIST_DIR}/ui/ConnectionManager.cpp
        ${CMAKE_CURRENT_LIST_DIR}/ui/ConnectionManager.h
        ${CMAKE_CURRENT_LIST_DIR}/ui/DialogFrame.cpp
        ${CMAKE_CURRENT_LIST_DIR}/ui/DialogFrame.h
        ${CMAKE_CURRENT_LIST_DIR}/ui/CredentialsDialog.cpp
        ${CMAKE_CURRENT_LIST_DIR}/ui/CredentialsDialog.h
        ${CMAKE_CURRENT_LIST_DIR}/ui/NetworkBrowserWindow.cpp
        ${CMAKE_CURRENT_LIST_DIR}/ui/NetworkBrowserWindow.h
    )
endif()
