# Checks that the core library itself cannot reach Qt Gui or Widgets:
#   cmake -DCOMPILE_COMMANDS=<compile_commands.json> -DSOURCES=<core sources list>
#         -DLINKS=<core link libraries list> -DGUARD=<cmake/core-guard>
#         -P CheckCoreLayer.cmake
# 1. Every compiled source of quorvane_core is compiled as the build compiles
#    it with the guard folder on its include path, and without the defines
#    and include folders that linking Qt Gui or Widgets would bring.
# 2. Every such source, preprocessed with exactly those flags, reaches no
#    header of a QtGui or QtWidgets folder (the guard's own headers live in
#    such folders, so a source stopped by the guard counts too).
# 3. quorvane_core links neither Qt Gui nor Qt Widgets.
# Each broken rule is listed with the source it concerns; any fails the check.
cmake_minimum_required(VERSION 3.25)

set(offences)

# 3. What the library links.
file(STRINGS ${LINKS} links)
foreach(link IN LISTS links)
    if(link MATCHES "Qt6?::(Gui|Widgets)|Qt6?(Gui|Widgets)([^A-Za-z]|$)")
        list(APPEND offences "quorvane_core links ${link}")
    endif()
endforeach()

# The compiled sources of the library, as the build lists them.
file(STRINGS ${SOURCES} listed)
set(compiled)
foreach(source IN LISTS listed)
    if(source MATCHES "\\.(c|cc|cpp|cxx)$")
        list(APPEND compiled ${source})
    endif()
endforeach()

# The compile command of each of them, from the build's own database.
file(READ ${COMPILE_COMMANDS} database)
string(JSON count LENGTH "${database}")
math(EXPR last "${count} - 1")
foreach(i RANGE ${last})
    string(JSON command GET "${database}" ${i} command)
    if(NOT command MATCHES "quorvane_core\\.dir")
        continue()
    endif()
    string(JSON file GET "${database}" ${i} file)
    string(JSON directory GET "${database}" ${i} directory)
    string(MD5 key "${file}")
    set(command_${key} "${command}")
    set(directory_${key} "${directory}")
endforeach()

set(checked 0)
foreach(source IN LISTS compiled)
    string(MD5 key "${source}")
    if(NOT DEFINED command_${key})
        list(APPEND offences "${source}: not compiled as a source of quorvane_core")
        continue()
    endif()
    separate_arguments(arguments UNIX_COMMAND "${command_${key}}")

    # 1. The flags the library compiles it with.
    if(NOT "-I${GUARD}" IN_LIST arguments)
        list(APPEND offences "${source}: compiled without the guard (-I${GUARD})")
    endif()
    foreach(argument IN LISTS arguments)
        if(argument MATCHES "^-DQT_(GUI|WIDGETS)_LIB$" OR argument MATCHES "/Qt(Gui|Widgets)/?$")
            list(APPEND offences "${source}: compiled with ${argument}, as Qt Gui or Widgets code")
        endif()
    endforeach()

    # 2. The headers it reaches with those flags: the object file is left
    # alone, the dependency list goes to standard output instead.
    list(FIND arguments "-o" output)
    if(output GREATER_EQUAL 0)
        math(EXPR name "${output} + 1")
        list(REMOVE_AT arguments ${output} ${name})
    endif()
    execute_process(COMMAND ${arguments} -M -MG
                    WORKING_DIRECTORY "${directory_${key}}"
                    RESULT_VARIABLE status OUTPUT_VARIABLE headers ERROR_VARIABLE errors)
    if(NOT status EQUAL 0)
        string(REGEX MATCH "[^\n]*error[^\n]*" why "${errors}")
        string(REPLACE ";" "," why "${why}") # a list separator to CMake
        list(APPEND offences "${source}: does not preprocess with the library's flags: ${why}")
    else()
        string(REGEX MATCHALL "[^ \t\n]*/Qt(Gui|Widgets)/[^ \t\n]*" reached "${headers}")
        if(reached)
            list(GET reached 0 first)
            list(APPEND offences "${source}: reaches Qt Gui or Widgets through ${first}")
        endif()
    endif()
    math(EXPR checked "${checked} + 1")
endforeach()

if(offences)
    list(JOIN offences "\n  " text)
    message(FATAL_ERROR "the core library reaches Qt Gui or Widgets:\n  ${text}")
endif()
if(checked EQUAL 0)
    message(FATAL_ERROR "no source of quorvane_core found in ${SOURCES}")
endif()
message(STATUS "${checked} sources of quorvane_core reach neither Qt Gui nor Qt Widgets")
