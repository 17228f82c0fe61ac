# JUCE 7 from Debian's juce-modules-source-data, compiled here into one library
# (static; shared in sanitized builds, see VynoaSanitize). Debian strips JUCE's
# bundled codecs, so FLAC/Ogg are off and the system zlib, libpng and libjpeg
# are linked instead. X11 is loaded at run time by JUCE itself; only its
# headers are needed.
set(JUCE_MODULES_DIR /usr/share/juce/modules CACHE PATH "JUCE modules folder")
if(NOT EXISTS ${JUCE_MODULES_DIR}/juce_core/juce_core.h)
  message(FATAL_ERROR "JUCE modules not found in ${JUCE_MODULES_DIR}; run tools/install-deps.sh")
endif()

set(VYNOA_JUCE_MODULES
  juce_core juce_events juce_data_structures juce_graphics juce_gui_basics
  juce_audio_basics juce_audio_devices juce_audio_formats
  juce_audio_processors juce_audio_utils)

set(_juce_sources)
foreach(m ${VYNOA_JUCE_MODULES})
  list(APPEND _juce_sources ${JUCE_MODULES_DIR}/${m}/${m}.cpp)
endforeach()
add_library(vynoa_juce ${VYNOA_LIBRARY_TYPE} ${_juce_sources})
target_include_directories(vynoa_juce SYSTEM PUBLIC ${JUCE_MODULES_DIR})
target_compile_definitions(vynoa_juce PUBLIC
  JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
  JUCE_STANDALONE_APPLICATION=0
  JUCE_DISPLAY_SPLASH_SCREEN=0
  JUCE_REPORT_APP_USAGE=0
  JUCE_USE_DARK_SPLASH_SCREEN=0
  JUCE_USE_CURL=0
  JUCE_WEB_BROWSER=0
  JUCE_USE_FLAC=0
  JUCE_USE_OGGVORBIS=0
  JUCE_USE_MP3AUDIOFORMAT=0
  JUCE_USE_LAME_AUDIO_FORMAT=0
  JUCE_USE_WINDOWS_MEDIA_FORMAT=0
  JUCE_PLUGINHOST_VST=0
  JUCE_PLUGINHOST_VST3=0
  JUCE_PLUGINHOST_AU=0
  JUCE_PLUGINHOST_LADSPA=0
  JUCE_PLUGINHOST_LV2=0
  JUCE_PLUGINHOST_ARA=0
  JUCE_USE_CDREADER=0
  JUCE_USE_CDBURNER=0
  JUCE_JACK=0
  JUCE_ALSA=1
  JUCE_MODAL_LOOPS_PERMITTED=1
  JUCE_CHECK_MEMORY_LEAKS=0
  JUCE_INCLUDE_ZLIB_CODE=0
  JUCE_INCLUDE_PNGLIB_CODE=0
  JUCE_INCLUDE_JPEGLIB_CODE=0)
pkg_check_modules(FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
target_include_directories(vynoa_juce SYSTEM PRIVATE /usr/include/X11)
target_link_libraries(vynoa_juce PUBLIC
  ALSA::ALSA Freetype::Freetype PkgConfig::FONTCONFIG PNG::PNG JPEG::JPEG ZLIB::ZLIB
  Threads::Threads ${CMAKE_DL_LIBS} rt)
# JUCE's own sources are not ours to lint: no project warning flags here.
target_compile_options(vynoa_juce PRIVATE -w)
