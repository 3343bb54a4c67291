# Runs one varmet-cli command and checks its exit status and that its standard output is exactly
# the content of a file.
# -DCLI=<program> -DARGS=<arguments joined by "|"> -DEXPECT_EXIT=<n> -DEXPECT_FILE=<path>
string(REPLACE "|" ";" _args "${ARGS}")
execute_process(COMMAND "${CLI}" ${_args}
    RESULT_VARIABLE _exit OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
if(NOT _exit STREQUAL EXPECT_EXIT)
    message(FATAL_ERROR "exit status ${_exit}, expected ${EXPECT_EXIT}\n${_out}${_err}")
endif()
file(READ "${EXPECT_FILE}" _expected)
if(NOT _out STREQUAL _expected)
    message(FATAL_ERROR "output differs from ${EXPECT_FILE}:\n${_out}${_err}")
endif()
