# Sanitized builds, each in a build folder of its own (see test.sh):
#   -DVYNOA_SANITIZE=address   AddressSanitizer + UndefinedBehaviorSanitizer
#                              (LeakSanitizer included): ./test.sh --sanitize
#   -DVYNOA_SANITIZE=thread    ThreadSanitizer, for the tests labelled "tsan"
#                              built on demand (tests/README.md)
# Included after VynoaJuce: every target made from here on (all the project's
# own code, generated protobuf code included) is instrumented; JUCE is not,
# like the system libraries (Qt, FFmpeg, protobuf). JUCE is third-party code
# whose reports would only be suppressed, and so compiled exactly as in the
# plain build, ccache hands the sanitized build the plain build's objects
# (test.sh turns off ccache's hashing of the build folder for that).
set(VYNOA_SANITIZE "" CACHE STRING "Sanitizers: empty, address or thread")
set_property(CACHE VYNOA_SANITIZE PROPERTY STRINGS "" address thread)

if(VYNOA_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
elseif(VYNOA_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT VYNOA_SANITIZE STREQUAL "")
  message(FATAL_ERROR "VYNOA_SANITIZE must be empty, address or thread, not '${VYNOA_SANITIZE}'")
endif()
