# The file manager, terminal and launcher badge (session bus and Qt Gui).
if(TARGET quorvane_ui)
    target_sources(quorvane_ui PRIVATE
        ${CMAKE_CURRENT_LIST_DIR}/ui/Desktop.h
        ${CMAKE_CURRENT_LIST_DIR}/ui/Desktop_linux.cpp
    )
endif()
