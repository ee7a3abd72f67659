# Checks every include line of the sources against the layers:
#   cmake -DSOURCE_DIR=<src> -DLAYERS=<a,b,...> -DENTRY_POINT=<app/main.cpp>
#         -DCORE_SOURCES=<list file> [-DUI_SOURCES=<list file>]
#         -P CheckIncludeLayers.cmake
# A file of folder F may include headers of F and of the folders before F in
# LAYERS, never of a folder after it; a ui/ header is included only from a
# ui/ folder (or from the entry point). The libraries' source lists agree
# with the paths: quorvane_core has nothing of a ui/ folder, quorvane_ui
# nothing of SOURCE_DIR outside one. Lists every offence and fails.
cmake_minimum_required(VERSION 3.25)

set(offences)
string(REPLACE "," ";" layers "${LAYERS}")
set(rank 0)
foreach(layer IN LISTS layers)
    set(rank_${layer} ${rank})
    math(EXPR rank "${rank} + 1")
endforeach()

# The layer of a source shows in its path.
file(STRINGS ${CORE_SOURCES} core_sources)
foreach(source IN LISTS core_sources)
    if(source MATCHES "^${SOURCE_DIR}/(.*/)?ui/")
        list(APPEND offences "${source}: in a ui/ folder, yet built into quorvane_core")
    endif()
endforeach()
if(UI_SOURCES)
    file(STRINGS ${UI_SOURCES} ui_sources)
    foreach(source IN LISTS ui_sources)
        if(source MATCHES "^${SOURCE_DIR}/" AND NOT source MATCHES "^${SOURCE_DIR}/(.*/)?ui/")
            list(APPEND offences "${source}: outside ui/, yet built into quorvane_ui")
        endif()
    endforeach()
endif()

file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/*.h ${SOURCE_DIR}/*.cpp)
list(SORT sources)
foreach(source IN LISTS sources)
    string(REGEX MATCH "^[^/]+" folder "${source}")
    if(NOT DEFINED rank_${folder})
        list(APPEND offences "${source}: folder \"${folder}\" is in no layer")
        continue()
    endif()
    set(in_ui FALSE)
    if(source MATCHES "(^|/)ui/" OR source STREQUAL ENTRY_POINT)
        set(in_ui TRUE)
    endif()
    file(STRINGS ${SOURCE_DIR}/${source} lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]")
    foreach(line IN LISTS lines)
        if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*[\"<]([^\">]+)[\">]")
            continue()
        endif()
        set(header "${CMAKE_MATCH_1}")
        string(REGEX MATCH "^[^/]+" included "${header}")
        # System and Qt headers, and headers next to the file.
        if(NOT header MATCHES "/" OR NOT DEFINED rank_${included})
            continue()
        endif()
        if(rank_${included} GREATER rank_${folder})
            list(APPEND offences "${source}: includes ${header}, of a layer above ${folder}")
        endif()
        if(header MATCHES "(^|/)ui/" AND NOT in_ui)
            list(APPEND offences "${source}: outside ui/, includes the ui header ${header}")
        endif()
    endforeach()
endforeach()

list(LENGTH sources checked)
if(offences)
    list(JOIN offences "\n  " text)
    message(FATAL_ERROR "include lines that break the layers:\n  ${text}")
endif()
message(STATUS "${checked} sources follow the layers: ${LAYERS}")
