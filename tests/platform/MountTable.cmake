list(APPEND test_sources ${CMAKE_CURRENT_LIST_DIR}/MountTableTest.cpp)
