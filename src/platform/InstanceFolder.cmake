target_sources(quorvane_core PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/InstanceFolder.h
    ${CMAKE_CURRENT_LIST_DIR}/InstanceFolder_linux.cpp
)
