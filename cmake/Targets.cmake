# Helpers that give every folder of src/ one library target and every folder
# of tests/ one test executable, so adding a source file needs no CMake edit.

set(TALVENOR_SRC_ROOT ${PROJECT_SOURCE_DIR}/src)

function(talvenor_compile_options target)
  target_compile_options(${target} PRIVATE -Wall -Wextra)
  if(TALVENOR_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

if(TALVENOR_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(TALVENOR_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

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
  else()
    add_library(${ARG_NAME} INTERFACE)
    target_include_directories(${ARG_NAME} INTERFACE ${TALVENOR_SRC_ROOT})
    target_link_libraries(${ARG_NAME} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# talvenor_test(NAME <target> [DEPS <targets...>])
# Builds the test sources of the current folder into one GoogleTest
# executable whose cases ctest discovers when the tests run.
function(talvenor_test)
  cmake_parse_arguments(ARG "" "NAME" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  if(NOT sources)
    return()
  endif()
  add_executable(${ARG_NAME} ${sources})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_DEPS} test_support GTest::gtest GTest::gmock)
  target_include_directories(${ARG_NAME} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  talvenor_compile_options(${ARG_NAME})
  gtest_discover_tests(${ARG_NAME} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES TIMEOUT 300)
endfunction()
