# Every third-party library the project links, found once here.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)

pkg_check_modules(SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(LIBXML2 REQUIRED IMPORTED_TARGET libxml-2.0)
pkg_check_modules(ZLIB REQUIRED IMPORTED_TARGET zlib)
pkg_check_modules(MINIZIP REQUIRED IMPORTED_TARGET minizip)
pkg_check_modules(LIBCURL REQUIRED IMPORTED_TARGET libcurl)
pkg_check_modules(LIBCRYPTO REQUIRED IMPORTED_TARGET libcrypto)
pkg_check_modules(ICU REQUIRED IMPORTED_TARGET icu-uc icu-i18n)
pkg_check_modules(LIBPLIST REQUIRED IMPORTED_TARGET libplist-2.0)
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)

# Duktape is built from the source its package ships, with the packaged
# configuration plus the executor's interrupt check (cmake/duktape), so that
# the web view can stop a script that runs past its time budget; the copied
# source also counts the work inside built-ins and native calls against that
# budget (cmake/duktape/budget_checks.cmake). The source and header are
# copied next to that configuration, where their own includes find it.
find_file(DUKTAPE_SOURCE duktape.c PATHS /usr/share/duktape NO_DEFAULT_PATH REQUIRED)
get_filename_component(DUKTAPE_SOURCE_DIR ${DUKTAPE_SOURCE} DIRECTORY)
set(DUKTAPE_BUILD_DIR ${CMAKE_BINARY_DIR}/duktape)
include(${PROJECT_SOURCE_DIR}/cmake/duktape/budget_checks.cmake)
talvenor_write_budgeted_duktape(${DUKTAPE_SOURCE} ${DUKTAPE_BUILD_DIR}/duktape.c)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${DUKTAPE_SOURCE}
             ${PROJECT_SOURCE_DIR}/cmake/duktape/budget_checks.cmake)
configure_file(${DUKTAPE_SOURCE_DIR}/duktape.h ${DUKTAPE_BUILD_DIR}/duktape.h COPYONLY)
configure_file(${PROJECT_SOURCE_DIR}/cmake/duktape/duk_config.h ${DUKTAPE_BUILD_DIR}/duk_config.h COPYONLY)
add_library(duktape_engine STATIC ${DUKTAPE_BUILD_DIR}/duktape.c)
target_include_directories(duktape_engine SYSTEM PUBLIC ${DUKTAPE_BUILD_DIR})
target_compile_definitions(duktape_engine PUBLIC DUK_PACKAGED_CONFIG="${DUKTAPE_SOURCE_DIR}/duk_config.h")
# Third-party code: optimised, without sanitizers or our warnings.
target_compile_options(duktape_engine PRIVATE -O2 -w -fno-sanitize=all)
target_link_libraries(duktape_engine PRIVATE m)

# stb ships headers only.
add_library(stb INTERFACE)
target_include_directories(stb SYSTEM INTERFACE /usr/include/stb)

if(TALVENOR_TESTS)
  find_package(GTest REQUIRED)
endif()
if(TALVENOR_BENCH)
  find_package(benchmark REQUIRED)
endif()
