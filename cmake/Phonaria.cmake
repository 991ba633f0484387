# Shared build settings and helpers for every directory of the project.

set(PHONARIA_WARNINGS -Wall -Wextra)

# mold links the many test and fuzz executables several times faster than the default linker.
find_program(PHONARIA_MOLD mold)
if(PHONARIA_MOLD)
  add_link_options(-fuse-ld=mold)
endif()

# The checked builds run under sanitizers, where full optimisation costs far more compile time
# than it saves at run time, and line tables are all a sanitizer report needs.
if(PHONARIA_SANITIZE OR PHONARIA_FUZZ)
  set(CMAKE_C_FLAGS_RELWITHDEBINFO "-O1 -g1 -DNDEBUG")
  set(CMAKE_CXX_FLAGS_RELWITHDEBINFO "-O1 -g1 -DNDEBUG")
endif()

if(PHONARIA_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()

if(PHONARIA_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "PHONARIA_FUZZ needs clang (CXX=clang++)")
  endif()
  # Libraries get coverage instrumentation; each target links the fuzzer main itself.
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

find_package(PkgConfig REQUIRED)

# Adds every immediate subdirectory of the current directory that has a CMakeLists.txt.
function(phonaria_add_all_subdirectories)
  file(GLOB children LIST_DIRECTORIES true RELATIVE "${CMAKE_CURRENT_SOURCE_DIR}" "${CMAKE_CURRENT_SOURCE_DIR}/*")
  list(SORT children)
  foreach(child IN LISTS children)
    if(IS_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}/${child}" AND EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/${child}/CMakeLists.txt")
      add_subdirectory(${child})
    endif()
  endforeach()
endfunction()

# phonaria_library(NAME SOURCES... [LIBS ...]) — a static library with the project's warnings.
function(phonaria_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_compile_options(${name} PRIVATE ${PHONARIA_WARNINGS})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  if(ARG_LIBS)
    target_link_libraries(${name} PUBLIC ${ARG_LIBS})
  endif()
endfunction()

# phonaria_test_environment: linked into every test binary, and the one place GoogleTest and the
# common standard headers are precompiled. Parsing gtest.h costs every test file seconds; the test
# binaries all reuse this one header image instead (their flags match: same warnings, the same
# definitions that gtest.h and the standard headers look at).
function(phonaria_test_environment)
  find_package(GTest REQUIRED)
  add_library(phonaria_test_environment OBJECT ${PROJECT_SOURCE_DIR}/cmake/test_environment.cpp)
  target_compile_options(phonaria_test_environment PRIVATE ${PHONARIA_WARNINGS})
  # The environment is set from inside the binary: a two-entry ENVIRONMENT list does not
  # survive gtest_discover_tests.
  target_compile_definitions(phonaria_test_environment PUBLIC
    PHONARIA_TEST_SOURCE_DIR="${PROJECT_SOURCE_DIR}" PHONARIA_TEST_BINARY_DIR="${PROJECT_BINARY_DIR}")
  target_link_libraries(phonaria_test_environment PUBLIC GTest::gtest)
  target_precompile_headers(phonaria_test_environment PRIVATE
    <gtest/gtest.h> <algorithm> <chrono> <cstdlib> <filesystem> <fstream> <functional> <map> <memory>
    <mutex> <optional> <sstream> <string> <string_view> <thread> <vector>)
endfunction()

# phonaria_test_binary(NAME) — what every test executable shares: the test environment, its
# precompiled headers, the project's warnings and GoogleTest.
function(phonaria_test_binary name)
  # A test file whose libraries add feature macros of their own (GLib's, libical's) cannot take
  # the header image; it parses the headers itself, which is all the warning would say.
  target_compile_options(${name} PRIVATE ${PHONARIA_WARNINGS})
  target_precompile_headers(${name} REUSE_FROM phonaria_test_environment)
  set_target_properties(${name} PROPERTIES PCH_WARN_INVALID OFF)
  target_link_libraries(${name} PRIVATE phonaria_test_environment GTest::gtest GTest::gtest_main)
endfunction()

# phonaria_gtest(NAME SOURCES... [LIBS ...] [LABELS ...]) — a GoogleTest binary registered with CTest.
function(phonaria_gtest name)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  include(GoogleTest)
  add_executable(${name} ${ARG_SOURCES})
  phonaria_test_binary(${name})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60 PROPERTIES LABELS "${ARG_LABELS}")
endfunction()

# phonaria_fuzzer(NAME SOURCE [LIBS ...]) — a libFuzzer target (only in PHONARIA_FUZZ builds).
function(phonaria_fuzzer name source)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  add_executable(${name} ${source})
  target_compile_options(${name} PRIVATE ${PHONARIA_WARNINGS})
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${ARG_LIBS})
  set_property(GLOBAL APPEND PROPERTY PHONARIA_FUZZERS ${name})
endfunction()
