# Every dependency is a Debian 12 package; tools/install-deps.sh installs them.
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)

find_package(Qt6 6.2 REQUIRED COMPONENTS Core Gui Widgets Network Sql Xml Core5Compat Test DBus)
set(CMAKE_AUTOMOC OFF)  # switched on per target

find_package(Protobuf REQUIRED)
find_package(gRPC CONFIG REQUIRED)
find_package(QuaZip-Qt6 REQUIRED)
# The desktop's secret store (freedesktop Secret Service): imported target qt6keychain.
find_package(Qt6Keychain REQUIRED)
find_package(utf8cpp REQUIRED)
find_package(glog REQUIRED)
find_package(gflags REQUIRED)
find_package(OpenSSL REQUIRED)
# libcurl (Debian's OpenSSL build, 7.88): the downloads' HTTP client.
find_package(CURL 7.85 REQUIRED)
find_package(ZLIB REQUIRED)
find_package(PNG REQUIRED)
find_package(JPEG REQUIRED)
find_package(Freetype REQUIRED)
find_package(ALSA REQUIRED)

pkg_check_modules(FFMPEG REQUIRED IMPORTED_TARGET
  libavformat libavcodec libswresample libavutil)
# FFmpeg's headers without its libraries. The codecs load the libraries when
# they are first used (Brindle/src/media/codec/FFmpegLibrary): linked, they
# and the hundred libraries they need would be loaded and relocated at every
# start, before the first window. Code that calls FFmpeg itself (a few tests)
# links PkgConfig::FFMPEG.
add_library(vynoa_ffmpeg_headers INTERFACE)
target_include_directories(vynoa_ffmpeg_headers SYSTEM INTERFACE
  $<TARGET_PROPERTY:PkgConfig::FFMPEG,INTERFACE_INCLUDE_DIRECTORIES>)
target_compile_options(vynoa_ffmpeg_headers INTERFACE
  $<TARGET_PROPERTY:PkgConfig::FFMPEG,INTERFACE_COMPILE_OPTIONS>)
pkg_check_modules(SOUNDTOUCH REQUIRED IMPORTED_TARGET soundtouch)
pkg_check_modules(QRCODEGEN REQUIRED IMPORTED_TARGET qrcodegencpp)
# The X server's protocol: tests send the window manager's close through the
# X server (tests/view/support/EditorWindows).
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)

if(VYNOA_BUILD_TESTS OR VYNOA_BUILD_BENCH)
  find_package(GTest)
  find_package(benchmark)
endif()
