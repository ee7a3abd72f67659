# The file manager, terminal and launcher badge (session bus and Qt Gui), the
# icon theme, and the shortening label the windows' status lines share.
if(TARGET quorvane_ui)
    target_sources(quorvane_ui PRIVATE
        ${CMAKE_CURRENT_LIST_DIR}/ui/Desktop.h
        ${CMAKE_CURRENT_LIST_DIR}/ui/Desktop_linux.cpp
        ${CMAKE_CURRENT_LIST_DIR}/ui/ElidedLabel.cpp
        ${CMAKE_CURRENT_LIST_DIR}/ui/ElidedLabel.h
        ${CMAKE_CURRENT_LIST_DIR}/ui/IconTheme.cpp
        ${CMAKE_CURRENT_LIST_DIR}/ui/IconTheme.h
    )
endif()
