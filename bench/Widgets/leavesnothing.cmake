# Runs a benchmark program with a temporary folder of its own and fails when the program fails or
# leaves anything in that folder after a normal exit.
# cmake -DPROGRAM=... -DFOLDER=... [-DARGS=a;b] -P leavesnothing.cmake
file(REMOVE_RECURSE "${FOLDER}")
file(MAKE_DIRECTORY "${FOLDER}")
execute_process(COMMAND ${CMAKE_COMMAND} -E env TMPDIR=${FOLDER} ${PROGRAM} ${ARGS}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${PROGRAM} ended with ${result}")
endif()
file(GLOB left "${FOLDER}/*")
file(REMOVE_RECURSE "${FOLDER}")
if(left)
  message(FATAL_ERROR "${PROGRAM} left behind: ${left}")
endif()
