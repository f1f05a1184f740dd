# Helpers that give every folder of src/ one library target and every folder
# of tests/ one test executable, so adding a source file needs no CMake edit.

set(TALVENOR_SRC_ROOT ${PROJECT_SOURCE_DIR}/src)

function(talvenor_compile_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  # GCC 12 reports -Wrestrict inside std::string's own copying wherever it
  # inlines an assignment or a concatenation with a C string at -O2 and
  # above ("a" + text, text = "a"): it believes the source may overlap the
  # string's buffer by an impossible length (GCC's bug 105651). Every report
  # in this code is that one, at a different place in each build type, so
  # the warning is off for GCC 12 alone; other compilers keep it.
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_GREATER_EQUAL 12
     AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
    target_compile_options(${target} PRIVATE -Wno-restrict)
  endif()
  if(TALVENOR_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

if(TALVENOR_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
# The fuzz targets link the same libraries as the tests: with clang, every
# object is compiled once with the fuzzer's coverage hooks, which the tests
# carry too (the sanitizer runtime answers them when no fuzzer is linked).
if(TALVENOR_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "The fuzz targets need clang (CMAKE_CXX_COMPILER=clang++)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link)
endif()
if(TALVENOR_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# How long one test case may run before it is named and its shard ends; a
# shard may take six times that. ThreadSanitizer runs the same work several
# times slower than the AddressSanitizer build, so its limit is longer.
set(TALVENOR_TEST_CASE_SECONDS 300)
if(TALVENOR_TSAN)
  set(TALVENOR_TEST_CASE_SECONDS 900)
endif()
math(EXPR TALVENOR_TEST_SHARD_SECONDS "6 * ${TALVENOR_TEST_CASE_SECONDS}")

# Most of a source's compile time goes to the standard library, GoogleTest
# and the foundation's value headers it includes; the test build parses them
# once per target instead. The release and benchmark builds compile without,
# so a source that forgets an include still fails somewhere.
set(TALVENOR_PCH_HEADERS
  <algorithm> <atomic> <chrono> <cmath> <cstddef> <cstdint> <cstdlib> <cstring> <filesystem>
  <fstream> <functional> <map> <memory> <mutex> <optional> <set> <string> <string_view>
  <unordered_map> <utility> <variant> <vector>
  <platform/foundation/value.h>
  <platform/foundation/collections.h>
  <platform/foundation/format.h>
  <platform/foundation/error.h>)
set(TALVENOR_TEST_PCH_HEADERS <gtest/gtest.h> <gmock/gmock.h>)

function(talvenor_precompile target)
  if(TALVENOR_PCH)
    target_precompile_headers(${target} PRIVATE ${TALVENOR_PCH_HEADERS} ${ARGN})
  endif()
endfunction()

# talvenor_library(NAME <target> [DEPS <targets...>])
# Builds the .cpp files of the current folder into one static library. A
# folder without sources yet becomes an interface library.
function(talvenor_library)
  cmake_parse_arguments(ARG "" "NAME" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.c)
  if(sources)
    add_library(${ARG_NAME} STATIC ${sources})
    target_include_directories(${ARG_NAME} PUBLIC ${TALVENOR_SRC_ROOT})
    target_link_libraries(${ARG_NAME} PUBLIC ${ARG_DEPS})
    talvenor_compile_options(${ARG_NAME})
    talvenor_precompile(${ARG_NAME})
  else()
    add_library(${ARG_NAME} INTERFACE)
    target_include_directories(${ARG_NAME} INTERFACE ${TALVENOR_SRC_ROOT})
    target_link_libraries(${ARG_NAME} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# Tests run as shards: each test executable is a few ctest tests, each one
# process running its share of the cases (GoogleTest's own sharding), so the
# suite pays one process start per shard rather than per case while ctest
# still spreads the work over every processor. The test main gives each case
# a time limit of its own and names a case that hangs; the shard's limit
# below only stops a process that hangs outside any case.
set(TALVENOR_CASES_PER_SHARD 24 CACHE STRING "Test cases per ctest shard (counted in the sources)")

# talvenor_test(NAME <target> [CASES_PER_SHARD <n>] [DEPS <targets...>])
# Builds the test sources of the current folder into one GoogleTest
# executable and registers its shards with ctest as <target>/<index>.
# Folders whose cases each play a long road through the application take
# fewer cases per shard, so that no one shard outlasts the rest of the suite.
function(talvenor_test)
  cmake_parse_arguments(ARG "" "NAME;CASES_PER_SHARD" "DEPS" ${ARGN})
  if(NOT ARG_CASES_PER_SHARD)
    set(ARG_CASES_PER_SHARD ${TALVENOR_CASES_PER_SHARD})
  endif()
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${ARG_NAME} ${sources})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_DEPS} test_support GTest::gtest GTest::gmock)
  target_include_directories(${ARG_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  talvenor_compile_options(${ARG_NAME})
  talvenor_precompile(${ARG_NAME} ${TALVENOR_TEST_PCH_HEADERS})

  # The shard count follows the number of cases written in the sources; a
  # count gone stale only makes shards uneven, every case still runs.
  set(cases 0)
  foreach(source ${sources})
    file(STRINGS ${source} declared REGEX "^(TEST|TEST_F|TEST_P|TYPED_TEST|TYPED_TEST_P)\\(")
    list(LENGTH declared count)
    math(EXPR cases "${cases} + ${count}")
  endforeach()
  math(EXPR shards "(${cases} + ${ARG_CASES_PER_SHARD} - 1) / ${ARG_CASES_PER_SHARD}")
  if(shards LESS 1)
    set(shards 1)
  endif()
  math(EXPR last "${shards} - 1")
  foreach(index RANGE ${last})
    add_test(NAME ${ARG_NAME}/${index} COMMAND ${ARG_NAME})
    set_tests_properties(${ARG_NAME}/${index} PROPERTIES
      ENVIRONMENT "GTEST_TOTAL_SHARDS=${shards};GTEST_SHARD_INDEX=${index}"
      TIMEOUT ${TALVENOR_TEST_SHARD_SECONDS})
  endforeach()
endfunction()
