# The file manager, terminal and launcher badge (session bus and Qt Gui), and
# the icon theme.
if(TARGET quorvane_ui)
    target_sources(quorvane_ui PRIVATE
        ${CMAKE_CURRENT_LIST_DIR}/ui/Desktop.h
        ${CMAKE_CURRENT_LIST_DIR}/ui/Desktop_linux.cpp
        ${CMAKE_CURRENT_LIST_DIR}/ui/IconTheme.cpp
        ${CMAKE_CURRENT_LIST_DIR}/ui/IconTheme.h
    )
endif()
