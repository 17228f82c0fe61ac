# Sanitized builds, each in a build folder of its own (see test.sh):
#   -DVYNOA_SANITIZE=address   AddressSanitizer + UndefinedBehaviorSanitizer
#                              (LeakSanitizer included): ./test.sh --sanitize
#   -DVYNOA_SANITIZE=thread    ThreadSanitizer, for the tests labelled "tsan"
#                              built on demand (tests/README.md)
# Every target of the build is instrumented, JUCE included; system libraries
# (Qt, FFmpeg, protobuf) are not.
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
