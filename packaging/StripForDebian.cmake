# Run by CPack on the staged files before it packs them: strips the
# executables the way Debian's own packages are stripped (dh_strip), symbols
# and the compiler's .comment and .note sections, which a plain strip keeps.
find_program(STRIP_PROGRAM strip REQUIRED)
file(GLOB executables "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/usr/bin/*")
foreach(executable ${executables})
    execute_process(
        COMMAND ${STRIP_PROGRAM} --remove-section=.comment --remove-section=.note ${executable}
        COMMAND_ERROR_IS_FATAL ANY)
endforeach()
