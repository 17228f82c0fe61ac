# cmake -DNM=<nm> -DAREAS=<area>=<archive>=<reach;...>|... -P CheckAreaLinks.cmake
# The include guard stops an area from including a header out of its reach,
# but a forward-declared class still lets a lower area call a function that
# only a higher area defines; the link then works only because every program
# links the whole view. This check reads the archives: no area may need a
# symbol that an area out of its reach defines.
cmake_minimum_required(VERSION 3.20)

foreach(var NM AREAS)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "CheckAreaLinks.cmake needs -D${var}=...")
  endif()
endforeach()

string(REPLACE "|" ";" entries "${AREAS}")
set(names)
foreach(entry ${entries})
  string(REPLACE "=" ";" parts "${entry}")
  list(GET parts 0 area)
  list(GET parts 1 archive)
  list(LENGTH parts n)
  set(reach_${area})
  if(n GREATER 2)
    list(GET parts 2 reach)
    string(REPLACE "," ";" reach_${area} "${reach}")
  endif()
  list(APPEND names ${area})

  # Symbols the area needs, and the ones it defines strongly (text, data,
  # read-only data, bss; inline and template copies are weak and left out).
  execute_process(COMMAND ${NM} -u --format=posix ${archive}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "nm failed on ${archive}: ${err}")
  endif()
  string(REGEX MATCHALL "[^\n]+ U" needed "${out}")
  list(TRANSFORM needed REPLACE " U$" "")
  list(REMOVE_DUPLICATES needed)
  set(needs_${area} ${needed})

  execute_process(COMMAND ${NM} --defined-only --format=posix ${archive}
    RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "nm failed on ${archive}: ${err}")
  endif()
  string(REGEX MATCHALL "[^\n ]+ [TDBR] " defined "${out}")
  list(TRANSFORM defined REPLACE " [TDBR] $" "")
  set(defines_${area} ${defined})
endforeach()

set(faults "")
foreach(area ${names})
  foreach(other ${names})
    if(other STREQUAL area OR other IN_LIST reach_${area})
      continue()
    endif()
    set(common ${needs_${area}})
    list(FILTER common INCLUDE REGEX ".")
    foreach(symbol ${common})
      if(symbol IN_LIST defines_${other})
        string(APPEND faults "  ${area} needs ${symbol}, defined in ${other}\n")
      endif()
    endforeach()
  endforeach()
endforeach()
if(faults)
  message(FATAL_ERROR "View areas that need code out of their reach "
                      "(pass a narrow interface down instead):\n${faults}")
endif()
list(LENGTH names count)
message(STATUS "No view area needs a symbol defined out of its reach (${count} areas).")
