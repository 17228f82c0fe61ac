# Sanitized builds, each in a build folder of its own (see test.sh):
#   -DVYNOA_SANITIZE=address   AddressSanitizer + UndefinedBehaviorSanitizer
#                              (LeakSanitizer included): ./test.sh --sanitize
#   -DVYNOA_SANITIZE=thread    ThreadSanitizer, for the tests labelled "tsan"
#                              built on demand (tests/README.md)
# Included before VynoaJuce, which needs VYNOA_LIBRARY_TYPE; the flags are
# turned on after it by vynoa_instrument_from_here().
set(VYNOA_SANITIZE "" CACHE STRING "Sanitizers: empty, address or thread")
set_property(CACHE VYNOA_SANITIZE PROPERTY STRINGS "" address thread)
if(NOT VYNOA_SANITIZE MATCHES "^(|address|thread)$")
  message(FATAL_ERROR "VYNOA_SANITIZE must be empty, address or thread, not '${VYNOA_SANITIZE}'")
endif()

# The kind of the project's libraries (JUCE's included). Static in the plain
# build, so the program is one file. Shared in a sanitized build: instrumented
# code is several times larger (AddressSanitizer and UBSan add data and
# relocations for every global and every check), and with every test program
# carrying its own copy of all it links, the address build folder took about
# 19 GB; shared, each library is stored once. Every library of the project
# that two others link must then be shared, or its globals (singletons,
# registered protobuf descriptors) would exist twice. Objects are
# position-independent in every build (CMAKE_POSITION_INDEPENDENT_CODE), so the
# kind changes only the links and the compiler cache still hits.
if(VYNOA_SANITIZE)
  set(VYNOA_LIBRARY_TYPE SHARED)
else()
  set(VYNOA_LIBRARY_TYPE STATIC)
endif()

# Every target made after this call (all the project's own code, generated
# protobuf code included) is instrumented; JUCE, made before it, is not, like
# the system libraries (Qt, FFmpeg, protobuf). JUCE is third-party code whose
# reports would only be suppressed, and so compiled exactly as in the plain
# build, ccache hands the sanitized build the plain build's objects (test.sh
# turns off ccache's hashing of the build folder for that).
macro(vynoa_instrument_from_here)
  if(VYNOA_SANITIZE STREQUAL "address")
    add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
    add_link_options(-fsanitize=address,undefined)
  elseif(VYNOA_SANITIZE STREQUAL "thread")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
  endif()
endmacro()
