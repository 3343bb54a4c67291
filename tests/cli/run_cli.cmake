# Runs one varmet-cli command and checks its exit status and output.
# -DCLI=<program> -DARGS=<arguments joined by "|"> -DEXPECT_EXIT=<n> -DEXPECT_OUTPUT=<regex>
string(REPLACE "|" ";" _args "${ARGS}")
execute_process(COMMAND "${CLI}" ${_args}
    RESULT_VARIABLE _exit OUTPUT_VARIABLE _out ERROR_VARIABLE _err)
if(NOT _exit STREQUAL EXPECT_EXIT)
    message(FATAL_ERROR "exit status ${_exit}, expected ${EXPECT_EXIT}\n${_out}${_err}")
endif()
if(NOT "${_out}" MATCHES "${EXPECT_OUTPUT}")
    message(FATAL_ERROR "output does not match '${EXPECT_OUTPUT}':\n${_out}${_err}")
endif()
