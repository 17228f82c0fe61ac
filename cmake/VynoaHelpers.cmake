# Warning flags for the project's own targets (never for JUCE or generated code).
function(vynoa_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
endfunction()

# Adds every immediate subfolder of the current source folder that has a
# CMakeLists.txt, so an area can add its tests or benchmarks without editing a
# shared list.
function(vynoa_add_subdirectories)
  file(GLOB _children LIST_DIRECTORIES true RELATIVE ${CMAKE_CURRENT_SOURCE_DIR}
       ${CMAKE_CURRENT_SOURCE_DIR}/*)
  list(SORT _children)
  foreach(child ${_children})
    if(IS_DIRECTORY ${CMAKE_CURRENT_SOURCE_DIR}/${child}
       AND EXISTS ${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt)
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# Sources of a library folder: every .cpp/.h below it. CONFIGURE_DEPENDS makes
# a new file picked up by the next build without re-running cmake by hand.
function(vynoa_collect_sources out_var)
  set(_all)
  foreach(dir ${ARGN})
    file(GLOB_RECURSE _found CONFIGURE_DEPENDS
         ${dir}/*.cpp ${dir}/*.cc ${dir}/*.h)
    list(APPEND _all ${_found})
  endforeach()
  list(SORT _all)
  set(${out_var} ${_all} PARENT_SCOPE)
endfunction()

# vynoa_add_test(<name> SOURCES <files...> LIBS <targets...> [TIMEOUT <s>])
# One test executable registered with CTest. Qt tests need a platform even
# when they show nothing, so every test runs with the offscreen one, and with
# HOME and XDG folders inside the build tree so no test touches the real home.
function(vynoa_add_test name)
  cmake_parse_arguments(T "" "TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  target_link_libraries(${name} PRIVATE ${T_LIBS} Qt6::Test)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  vynoa_warnings(${name})
  add_test(NAME ${name} COMMAND ${name})
  # The targets the sanitized runs build (vynoa_tests, vynoa_tsan_tests).
  set_property(GLOBAL APPEND PROPERTY VYNOA_TEST_TARGETS ${name})
  if("tsan" IN_LIST T_LABELS)
    set_property(GLOBAL APPEND PROPERTY VYNOA_TSAN_TEST_TARGETS ${name})
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  if(VYNOA_SANITIZE)
    # Instrumented code runs several times slower; a hung test still fails.
    math(EXPR T_TIMEOUT "${T_TIMEOUT} * 3")
  endif()
  # Qt Test's own watchdog (300 s by default, counted over the whole run in
  # this Qt) fires a little before ctest's time-out, with the stacks of every
  # thread.
  math(EXPR _watchdog_ms "(${T_TIMEOUT} - 10) * 1000")
  set(_home ${CMAKE_BINARY_DIR}/test-home/${name})
  # No test reaches the desktop's session bus (and so its secret store): the
  # address leads nowhere; a test that needs a bus starts its own.
  # The long tests (a larger time-out) start first: a clean clone has no
  # record of the last run's times for ctest to order them by.
  set_tests_properties(${name} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    COST ${T_TIMEOUT}
    LABELS "${T_LABELS}"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;HOME=${_home};XDG_DATA_HOME=${_home}/.local/share;XDG_CONFIG_HOME=${_home}/.config;XDG_CACHE_HOME=${_home}/.cache;VYNOA_TEST_DATA=${PROJECT_SOURCE_DIR}/tests/data;VYNOA_AUDIO_DEVICE=null;DBUS_SESSION_BUS_ADDRESS=unix:path=${_home}/no-session-bus;QTEST_FUNCTION_TIMEOUT=${_watchdog_ms}")
endfunction()

# vynoa_add_bench(<name> SOURCES <files...> LIBS <targets...>)
function(vynoa_add_bench name)
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  if(NOT TARGET benchmark::benchmark)
    return()
  endif()
  add_executable(${name} ${B_SOURCES})
  set_target_properties(${name} PROPERTIES AUTOMOC ON)
  target_link_libraries(${name} PRIVATE ${B_LIBS} benchmark::benchmark)
  vynoa_warnings(${name})
endfunction()

# vynoa_area_library(<target> INCLUDE <dir> [QT] [DIRS <recursive dirs>]
#                    [FLAT_DIRS <dirs>] [EXCLUDE_DIRS <dirs>]
#                    [PUBLIC_LIBS ...] [PRIVATE_LIBS ...])
# EXCLUDE_DIRS leaves out folders below DIRS that are libraries of their own.
# One library of an area (of the kind VYNOA_LIBRARY_TYPE), its sources globbed
# from its folders. QT turns on moc (Qt-free areas such as the audio engine
# leave it off). An area with no sources yet still builds, from an empty unit.
function(vynoa_area_library target)
  cmake_parse_arguments(A "QT" "INCLUDE" "DIRS;FLAT_DIRS;EXCLUDE_DIRS;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  vynoa_collect_sources(_sources ${A_DIRS})
  foreach(dir ${A_EXCLUDE_DIRS})
    list(FILTER _sources EXCLUDE REGEX "^${dir}/")
  endforeach()
  foreach(dir ${A_FLAT_DIRS})
    file(GLOB _flat CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.h)
    list(APPEND _sources ${_flat})
  endforeach()
  if(NOT _sources)
    set(_empty ${CMAKE_CURRENT_BINARY_DIR}/${target}_empty.cpp)
    file(WRITE ${_empty} "// ${target} has no sources yet\n")
    set(_sources ${_empty})
  endif()
  add_library(${target} ${VYNOA_LIBRARY_TYPE} ${_sources})
  if(A_QT)
    set_target_properties(${target} PROPERTIES AUTOMOC ON)
    # Qt's code generators run again only when a file they already know
    # changes, so a header or form added to an existing build folder would be
    # missed. When the globbed sources and forms change (this runs again then),
    # their stamp is removed, which makes them run at the next build.
    set(_listed ${_sources})
    foreach(dir ${A_DIRS})
      file(GLOB_RECURSE _forms CONFIGURE_DEPENDS ${dir}/*.ui)
      list(APPEND _listed ${_forms})
    endforeach()
    list(SORT _listed)
    set(_list_file ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${target}_sources.txt)
    set(_previous "")
    if(EXISTS ${_list_file})
      file(READ ${_list_file} _previous)
    endif()
    if(NOT _previous STREQUAL "${_listed}")
      file(WRITE ${_list_file} "${_listed}")
      file(REMOVE ${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp)
    endif()
  endif()
  target_include_directories(${target} PUBLIC ${A_INCLUDE})
  target_link_libraries(${target} PUBLIC ${A_PUBLIC_LIBS} PRIVATE ${A_PRIVATE_LIBS})
  vynoa_warnings(${target})
endfunction()

# The view layer is one library per area folder of src/view, declared lowest
# first; each may include only its own folder and the areas below it.
set(VYNOA_VIEW_DIR ${PROJECT_SOURCE_DIR}/src/view)

#
# vynoa_view_area(<area> [USES <areas...>] [PRIVATE_LIBS <libs...>])
# The folder <area> as the library vynoa_view_<area>, linking the areas it
# USES. Those must be declared before it, so the graph cannot have a cycle.
# Its units may include the areas it uses and, in turn, what those reach;
# an include of any other area fails (vynoa_view_guard).
function(vynoa_view_area area)
  cmake_parse_arguments(V "" "" "USES;PRIVATE_LIBS" ${ARGN})
  set(_reach)
  foreach(used ${V_USES})
    if(NOT TARGET vynoa_view_${used})
      message(FATAL_ERROR "View area '${area}' uses '${used}', which is not declared before it.")
    endif()
    get_property(_below GLOBAL PROPERTY VYNOA_VIEW_REACH_${used})
    list(APPEND _reach ${used} ${_below})
  endforeach()
  list(REMOVE_DUPLICATES _reach)
  list(SORT _reach)
  set_property(GLOBAL PROPERTY VYNOA_VIEW_REACH_${area} "${_reach}")
  set_property(GLOBAL APPEND PROPERTY VYNOA_VIEW_AREAS ${area})
  list(TRANSFORM V_USES PREPEND vynoa_view_ OUTPUT_VARIABLE _areas)
  get_filename_component(_root ${VYNOA_VIEW_DIR} DIRECTORY)
  vynoa_area_library(vynoa_view_${area} QT INCLUDE ${_root}
    DIRS ${VYNOA_VIEW_DIR}/${area}
    PUBLIC_LIBS ${_areas} vynoa_models Qt6::Widgets Qt6::Gui
    PRIVATE_LIBS glog::glog ${V_PRIVATE_LIBS})
  set_target_properties(vynoa_view_${area} PROPERTIES AUTOUIC ON)
  vynoa_view_guard(vynoa_view_${area} ${area})
endfunction()

# vynoa_view_guard(<target> <area>)
# Compiles <target> as a unit of the view area <area>: an include of a view
# area out of its reach, or of src/view's own headers, stops the build. The
# sources stay on one include root; a folder generated here and searched
# before it holds, for each header out of reach, a stand-in of the same path
# whose one line is an #error naming both areas. A header within reach has no
# stand-in, so it is found where it always was (the compiler cache still
# hits). The folder's name carries a digest of the reach: a changed graph
# changes the compile line, so every unit is compiled and checked again.
function(vynoa_view_guard target area)
  get_property(_reach GLOBAL PROPERTY VYNOA_VIEW_REACH_${area})
  set(_reach ${area} ${_reach})
  string(SHA1 _digest "${_reach}")
  string(SUBSTRING ${_digest} 0 8 _digest)
  set(_guard ${CMAKE_BINARY_DIR}/view-guard/${area}-${_digest})
  file(GLOB _wanted RELATIVE ${VYNOA_VIEW_DIR} ${VYNOA_VIEW_DIR}/*.h)
  file(GLOB _folders LIST_DIRECTORIES true RELATIVE ${VYNOA_VIEW_DIR} ${VYNOA_VIEW_DIR}/*)
  foreach(other ${_folders})
    if(IS_DIRECTORY ${VYNOA_VIEW_DIR}/${other} AND NOT other IN_LIST _reach)
      file(GLOB_RECURSE _headers RELATIVE ${VYNOA_VIEW_DIR} ${VYNOA_VIEW_DIR}/${other}/*.h)
      list(APPEND _wanted ${_headers})
    endif()
  endforeach()
  foreach(header ${_wanted})
    if(NOT EXISTS ${_guard}/view/${header})
      file(WRITE ${_guard}/view/${header}
        "#error \"view/${area} may not include view/${header}: not an area below ${area} "
        "(the allowed area graph is in src/view/README.md)\"\n")
    endif()
  endforeach()
  # Stand-ins of headers that moved or went away.
  file(GLOB_RECURSE _present RELATIVE ${_guard}/view ${_guard}/view/*)
  if(_wanted)
    list(REMOVE_ITEM _present ${_wanted})
  endif()
  foreach(stale ${_present})
    file(REMOVE ${_guard}/view/${stale})
  endforeach()
  target_include_directories(${target} BEFORE PRIVATE ${_guard})
endfunction()
