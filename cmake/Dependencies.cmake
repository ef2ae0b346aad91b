# Every third-party library the build uses, found once so every folder sees the
# same imported targets. scripts/install-deps.sh installs them all.
find_package(Threads REQUIRED)
find_package(PkgConfig REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
find_package(SQLite3 REQUIRED)
find_package(SQLiteCpp REQUIRED)
find_package(CURL REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(ZLIB REQUIRED)
# PNG decoding straight into an image's own pixels (src/platform/graphics).
find_package(PNG REQUIRED)
# JPEG reading and writing with libjpeg-turbo (photos, downloaded images).
find_package(JPEG REQUIRED)
find_package(ICU REQUIRED COMPONENTS uc i18n data)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET GLOBAL minizip)
pkg_check_modules(THRIFT REQUIRED IMPORTED_TARGET GLOBAL thrift)
# Images: PNG files read and written, bitmaps drawn (src/platform/graphics).
pkg_check_modules(CAIRO REQUIRED IMPORTED_TARGET GLOBAL cairo)
# QR symbols (src/platform/graphics).
pkg_check_modules(QRENCODE REQUIRED IMPORTED_TARGET GLOBAL libqrencode)
# Text: layout and drawing with pinned fonts through a private font configuration.
pkg_check_modules(PANGO REQUIRED IMPORTED_TARGET GLOBAL pangocairo pangofc fontconfig)
# Web pages (src/platform/web): litehtml lays out HTML and CSS over gumbo's
# parser (Debian ships litehtml's library without a pkg-config file), and
# Duktape runs the scripts the application evaluates in a page.
find_library(LITEHTML_LIBRARY litehtml REQUIRED)
find_path(LITEHTML_INCLUDE_DIR litehtml/litehtml.h REQUIRED)
pkg_check_modules(GUMBO REQUIRED IMPORTED_TARGET GLOBAL gumbo)
add_library(tarlin_litehtml INTERFACE)
target_link_libraries(tarlin_litehtml INTERFACE ${LITEHTML_LIBRARY} PkgConfig::GUMBO)
target_include_directories(tarlin_litehtml SYSTEM INTERFACE ${LITEHTML_INCLUDE_DIR})
pkg_check_modules(DUKTAPE REQUIRED IMPORTED_TARGET GLOBAL duktape)

# The push stream: libxml2's push parser, GNU libidn's XMPP string preparation,
# asio (header only) for sockets.
find_package(LibXml2 REQUIRED)
pkg_check_modules(LIBIDN REQUIRED IMPORTED_TARGET GLOBAL libidn)
find_path(ASIO_INCLUDE_DIR asio.hpp REQUIRED)

# Debian's cpp-httplib is a compiled library whose header must see the same
# OpenSSL/zlib/Brotli options it was built with; its pkg-config file has them.
pkg_check_modules(CPP_HTTPLIB REQUIRED IMPORTED_TARGET GLOBAL cpp-httplib)

# The desktop window of `tarlin app` (src/desktop).
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET GLOBAL sdl2)

if(TARLIN_TESTS)
  find_package(GTest REQUIRED)
  # The desktop window's test drives a real X server: clicks and keys through XTest, pixels read back.
  pkg_check_modules(XTEST REQUIRED IMPORTED_TARGET GLOBAL x11 xtst)
endif()
if(TARLIN_BENCH)
  find_package(benchmark REQUIRED)
endif()
