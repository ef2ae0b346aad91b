# Helpers that make every library, test, benchmark and fuzz target look the same.

set(TARLIN_WARNINGS -Wall -Wextra)

function(tarlin_apply_common target)
  target_compile_options(${target} PRIVATE ${TARLIN_WARNINGS})
  if(TARLIN_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
                                             -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
  if(TARLIN_FUZZ)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
  endif()
endfunction()

# tarlin_library(<name> SOURCES ... [PUBLIC_DEPS ...] [PRIVATE_DEPS ...])
# A static library whose public headers are included as "<name>/Header.h"
# relative to src/.
function(tarlin_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  tarlin_apply_common(${name})
endfunction()

# One precompiled header (GoogleTest and JSON) serves every test executable,
# so it is compiled once per build rather than once per test target.
function(tarlin_test_pch)
  if(TARGET tarlin_test_pch)
    return()
  endif()
  set(source ${PROJECT_BINARY_DIR}/tarlin_test_pch.cpp)
  if(NOT EXISTS ${source})
    file(WRITE ${source} "")
  endif()
  add_library(tarlin_test_pch OBJECT ${source})
  target_link_libraries(tarlin_test_pch PRIVATE GTest::gtest GTest::gmock Threads::Threads nlohmann_json::nlohmann_json)
  target_precompile_headers(tarlin_test_pch PRIVATE <gtest/gtest.h> <nlohmann/json.hpp> <string> <vector>)
  tarlin_apply_common(tarlin_test_pch)
endfunction()

# tarlin_test(<name> SOURCES ... [DEPS ...] [NO_MAIN])
# One GoogleTest executable, registered with CTest as a whole. Links
# tarlin_test_support, whose main pins the virtual clock, time zone and locale.
function(tarlin_test name)
  cmake_parse_arguments(ARG "NO_MAIN" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock Threads::Threads)
  if(NOT ARG_NO_MAIN)
    target_link_libraries(${name} PRIVATE tarlin_test_support)
  endif()
  tarlin_test_pch()
  target_precompile_headers(${name} REUSE_FROM tarlin_test_pch)
  tarlin_apply_common(${name})
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1;UBSAN_OPTIONS=print_stacktrace=1"
    TIMEOUT 900)
endfunction()

# tarlin_bench(<name> SOURCES ... [DEPS ...])
function(tarlin_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} benchmark::benchmark benchmark::benchmark_main)
  tarlin_apply_common(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/benchmarks)
endfunction()

# tarlin_fuzz(<name> SOURCES ... [DEPS ...]); its seed corpus is fuzz/corpus/<name>/.
function(tarlin_fuzz name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzzers)
  add_dependencies(fuzzers ${name})
endfunction()
