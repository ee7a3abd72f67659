# A second process holding an instance folder, found next to the test.
add_executable(instance_holder ${CMAKE_CURRENT_LIST_DIR}/InstanceHolder.cpp)
target_link_libraries(instance_holder PRIVATE quorvane_core)
list(APPEND test_sources ${CMAKE_CURRENT_LIST_DIR}/InstanceFolderTest.cpp)
