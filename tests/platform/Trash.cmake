list(APPEND test_sources
    ${CMAKE_CURRENT_LIST_DIR}/TrashTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../files/FsConditions.cpp
    ${CMAKE_CURRENT_LIST_DIR}/../files/FsConditions.h
)
