# cmake -DBUILD_DIR=<build folder> -DBELOW=<target> -DABOVE=<target>
#       -DFORBIDDEN=<include prefix> -P CheckAreaIncludes.cmake
# Builds BELOW, a unit that includes only areas its own area may use, which
# must succeed; then ABOVE, a unit that includes an area above its own, which
# must fail, and fail on the area guard's message for FORBIDDEN (not on some
# other error).
foreach(var BUILD_DIR BELOW ABOVE FORBIDDEN)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "CheckAreaIncludes.cmake needs -D${var}=...")
  endif()
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${BELOW}
  RESULT_VARIABLE below_rc OUTPUT_VARIABLE below_out ERROR_VARIABLE below_out)
if(NOT below_rc EQUAL 0)
  message(FATAL_ERROR "A unit that includes only the areas below its own did not build:\n${below_out}")
endif()
message(STATUS "Includes of the areas below build (${BELOW}).")

execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${ABOVE}
  RESULT_VARIABLE above_rc OUTPUT_VARIABLE above_out ERROR_VARIABLE above_out)
if(above_rc EQUAL 0)
  message(FATAL_ERROR "A unit that includes an area above its own built (${ABOVE}).")
endif()
string(FIND "${above_out}" "may not include ${FORBIDDEN}" at)
if(at EQUAL -1)
  message(FATAL_ERROR "A unit that includes an area above its own failed, but not on the area "
                      "guard's \"may not include ${FORBIDDEN}\":\n${above_out}")
endif()
message(STATUS "An include of an area above fails to build (${ABOVE}).")
