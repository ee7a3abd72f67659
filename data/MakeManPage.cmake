# Writes OUT (roff) and OUT.gz from what EXE prints for --help and --version.
#   cmake -DHELP2MAN=... -DEXE=... -DNAME=... -DDATE=YYYY-MM-DD -DOUT=... -P MakeManPage.cmake
execute_process(COMMAND date -u -d "${DATE}" +%s
    OUTPUT_VARIABLE epoch OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
# The help text is not translated: a build in another locale writes the same page.
execute_process(
    COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${epoch} LC_ALL=C.UTF-8
            ${HELP2MAN} --no-info --section=1 --name=${NAME} --output=${OUT}.new ${EXE}
    COMMAND_ERROR_IS_FATAL ANY)
file(RENAME ${OUT}.new ${OUT})
# -n: no name or time stamp inside, so the same page compresses to the same bytes.
execute_process(COMMAND gzip -9nkf ${OUT} COMMAND_ERROR_IS_FATAL ANY)
