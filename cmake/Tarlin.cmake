# Helpers that make every library, test, benchmark and fuzz target look the same.

set(TARLIN_WARNINGS -Wall -Wextra)

# lld links the sanitised executables in a fraction of the default linker's
# time; the build falls back to the default linker where it is missing.
find_program(TARLIN_LLD NAMES ld.lld)
if(TARLIN_LLD)
  add_link_options(-fuse-ld=lld)
endif()
# Unused sections go at link time (needed by tarlin_pch_code below).
if(TARLIN_LLD AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  add_link_options(-Wl,--gc-sections)
endif()

# -pthread on every compile: the sources that get it from pkg-config (Cairo,
# Pango) and the others then build alike and share one precompiled header.
set(TARLIN_COMMON_FLAGS -pthread)

# tarlin_apply_common(<target> [TEST_CODE])
# Libraries build with AddressSanitizer and UndefinedBehaviorSanitizer. Test
# sources (TEST_CODE) build with AddressSanitizer alone: the code they test
# keeps both, and UBSan's checks in the test bodies would cost about a third
# of the test build. Every test executable still links both runtimes.
# In a Debug build test sources are not optimised: optimising the large
# functions GoogleTest's macros expand to took about two thirds of a test
# source's compile time, and the code under test keeps its own level.
function(tarlin_apply_common target)
  cmake_parse_arguments(ARG "TEST_CODE" "" "" ${ARGN})
  target_compile_options(${target} PRIVATE ${TARLIN_WARNINGS} ${TARLIN_COMMON_FLAGS})
  if(ARG_TEST_CODE AND CMAKE_BUILD_TYPE STREQUAL "Debug")
    target_compile_options(${target} PRIVATE -O0)
  endif()
  if(TARLIN_SANITIZE)
    if(ARG_TEST_CODE)
      target_compile_options(${target} PRIVATE -fsanitize=address -fno-omit-frame-pointer)
    else()
      target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
                                               -fno-sanitize-recover=undefined)
    endif()
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
  if(TARLIN_TSAN)
    target_compile_options(${target} PRIVATE -fsanitize=thread)
    target_link_options(${target} PRIVATE -fsanitize=thread)
  endif()
  # The code under test carries libFuzzer's coverage hooks; the sanitizers'
  # runtime answers them when a test executable rather than a fuzzer links it.
  if(TARLIN_FUZZ AND NOT ARG_TEST_CODE)
    target_compile_options(${target} PRIVATE -fsanitize=fuzzer-no-link,address,undefined)
  endif()
endfunction()

# Libraries build as unity sources of sixteen files each, tests of eight: one
# compile per batch parses the headers and instantiates the templates the files
# share, about 30% less compile time than a compile per file at eight, and
# about a tenth less again at sixteen. Sources whose file-local
# names clash with a neighbour's build on their own (UnitySkip.cmake); a new
# clash shows as a redefinition error in a Unity/unity_N_cxx.cxx.
option(TARLIN_UNITY "Build the libraries and tests as unity sources" ON)
include(${CMAKE_CURRENT_LIST_DIR}/UnitySkip.cmake)

# tarlin_unity(<target>): the listed sources of the calling folder stay out
# of the batches, those added later with target_sources too.
function(tarlin_unity target batch)
  if(NOT TARLIN_UNITY)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE ${batch})
  foreach(path IN LISTS TARLIN_UNITY_SKIP)
    set(full ${PROJECT_SOURCE_DIR}/${path})
    cmake_path(IS_PREFIX CMAKE_CURRENT_SOURCE_DIR ${full} NORMALIZE here)
    if(here)
      set_source_files_properties(${full} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
endfunction()

# tarlin_library(<name> SOURCES ... [PUBLIC_DEPS ...] [PRIVATE_DEPS ...])
# A static library whose public headers are included as "<name>/Header.h"
# relative to src/.
function(tarlin_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  tarlin_unity(${name} 16)
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
  tarlin_apply_common(${name})
  tarlin_library_pch()
  target_precompile_headers(${name} REUSE_FROM tarlin_library_pch)
  target_link_libraries(${name} PRIVATE tarlin_library_pch_code)
endfunction()

# One precompiled header (JSON and the standard headers most sources use)
# serves every library: the JSON header alone is about a fifth of a source's
# compile time. Its flags are the libraries' own, so each build reuses it.
function(tarlin_library_pch)
  if(TARGET tarlin_library_pch)
    return()
  endif()
  set(source ${PROJECT_BINARY_DIR}/tarlin_library_pch.cpp)
  if(NOT EXISTS ${source})
    file(WRITE ${source} "")
  endif()
  add_library(tarlin_library_pch OBJECT ${source})
  target_link_libraries(tarlin_library_pch PRIVATE nlohmann_json::nlohmann_json)
  target_precompile_headers(tarlin_library_pch PRIVATE
    <nlohmann/json.hpp> <functional> <map> <memory> <mutex> <optional> <string> <vector>
    ${PROJECT_SOURCE_DIR}/cmake/pch/JsonInstances.h)
  tarlin_apply_common(tarlin_library_pch)
  tarlin_pch_code(tarlin_library_pch)
endfunction()

# tarlin_pch_code(<pch target>)
# With clang and lld, the precompiled header also carries the code of its
# inline functions and template instances (JSON, GoogleTest, the standard
# library): compiled once into <pch target>_code rather than in every source
# that uses it, which was most of a JSON-heavy source's compile time. Targets
# that reuse the header link <pch target>_code. The object holds every inline
# function of the headers, some calling what no library defines (parts of
# <filesystem>, GoogleTest's char8_t printers): each function gets its own
# section and the link drops the unused ones (--gc-sections, set above).
function(tarlin_pch_code target)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang" OR NOT TARLIN_LLD)
    add_library(${target}_code INTERFACE)
    return()
  endif()
  target_compile_options(${target} PRIVATE -fpch-codegen -fpch-debuginfo)
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${target}.dir)
  string(TOUPPER "${CMAKE_BUILD_TYPE}" config)
  separate_arguments(config_flags UNIX_COMMAND "${CMAKE_CXX_FLAGS} ${CMAKE_CXX_FLAGS_${config}}")
  add_custom_command(
    OUTPUT ${dir}/cmake_pch_code.o
    COMMAND ${CMAKE_CXX_COMPILER} ${config_flags} "$<TARGET_PROPERTY:${target},COMPILE_OPTIONS>"
            ${CMAKE_CXX20_STANDARD_COMPILE_OPTION} -ffunction-sections -fdata-sections
            -c ${dir}/cmake_pch.hxx.pch -o ${dir}/cmake_pch_code.o
    DEPENDS ${dir}/cmake_pch.hxx.pch
    COMMENT "Compiling the code of ${target}'s precompiled header"
    COMMAND_EXPAND_LISTS VERBATIM)
  add_library(${target}_code STATIC ${dir}/cmake_pch_code.o)
  set_target_properties(${target}_code PROPERTIES LINKER_LANGUAGE CXX)
endfunction()

# One precompiled header (GoogleTest, GoogleMock, JSON and the standard headers
# the tests use most) serves every test executable and the test support library,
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
  target_precompile_headers(tarlin_test_pch PRIVATE
    <gtest/gtest.h> <gmock/gmock.h> <nlohmann/json.hpp> <algorithm> <atomic> <cmath> <filesystem> <functional>
    <map> <memory> <mutex> <optional> <string> <thread> <vector> ${PROJECT_SOURCE_DIR}/cmake/pch/JsonInstances.h)
  tarlin_apply_common(tarlin_test_pch TEST_CODE)
  tarlin_pch_code(tarlin_test_pch)
endfunction()

# What every test runs with. A thread that ends after GLib's slice allocator
# has cleaned up its memory for the thread makes that memory again as the
# thread's other GLib data is freed, and the leak checker reports it when the
# process ends meanwhile; the allocator's malloc mode keeps no such memory.
set(TARLIN_TEST_ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1;UBSAN_OPTIONS=print_stacktrace=1;G_SLICE=always-malloc")

# tarlin_test(<name> SOURCES ... [DEPS ...] [NO_MAIN] [NO_REGISTER])
# One GoogleTest executable, registered with CTest as a whole (unless
# NO_REGISTER: the caller registers parts of it). Links
# tarlin_test_support, whose main pins the virtual clock, time zone and locale.
function(tarlin_test name)
  cmake_parse_arguments(ARG "NO_MAIN;NO_REGISTER" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  tarlin_unity(${name} 8)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock Threads::Threads)
  if(NOT ARG_NO_MAIN)
    target_link_libraries(${name} PRIVATE tarlin_test_support)
  endif()
  tarlin_test_pch()
  target_precompile_headers(${name} REUSE_FROM tarlin_test_pch)
  target_link_libraries(${name} PRIVATE tarlin_test_pch_code)
  tarlin_apply_common(${name} TEST_CODE)
  if(ARG_NO_REGISTER)
    return()
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "${TARLIN_TEST_ENVIRONMENT}"
    TIMEOUT 900)
endfunction()

# tarlin_bench(<name> SOURCES ... [DEPS ...])
function(tarlin_bench name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/bench/support/BenchMain.cpp)
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} platform benchmark::benchmark)
  tarlin_apply_common(${name})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/benchmarks)
endfunction()

# tarlin_fuzz(<name> SOURCES ... [DEPS ...]); its seed corpus is fuzz/corpus/<name>/.
# The harness compiles as the libraries do (their sanitizers and coverage
# hooks, which is what -fsanitize=fuzzer adds at compile time) and so reuses
# their precompiled header: without it the JSON and standard headers were
# about 60% of each harness's compile. libFuzzer's main comes at the link.
function(tarlin_fuzz name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/fuzz)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS})
  tarlin_apply_common(${name})
  tarlin_library_pch()
  target_precompile_headers(${name} REUSE_FROM tarlin_library_pch)
  target_link_libraries(${name} PRIVATE tarlin_library_pch_code)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer,address,undefined)
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/fuzzers)
  add_dependencies(fuzzers ${name})
endfunction()
