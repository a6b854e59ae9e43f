# orvik_module(<name> [DEPS <targets>...])
# Builds the static library orvik_<name> from every .cpp file of the calling
# directory, several files to a unit (orvik_unity_build). Headers are
# included by their path below src/, e.g. "config/config.h". Which modules
# DEPS may name is fixed by the module graph in scripts/check-includes.sh.
function(orvik_module name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  # A program's main.cpp belongs to its executable, not to the library.
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(sources)
    add_library(orvik_${name} STATIC ${sources})
    orvik_unity_build(orvik_${name})
    target_include_directories(orvik_${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(orvik_${name} PUBLIC ${ARG_DEPS})
    orvik_link_check(${name})
  else()
    add_library(orvik_${name} INTERFACE)
    target_include_directories(orvik_${name} INTERFACE "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(orvik_${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# orvik_unity_build(<target>)
# Compiles the target's sources ORVIK_UNITY_BATCH at a time as one unit (a
# unity build) unless ORVIK_UNITY_BATCH=1; used by the libraries, the demo
# service and the test fixtures. With the build type's flags (-O2 -g) most
# of a file's compile time goes to the headers it shares with the files
# beside it (the standard library, fmt, simdjson, SQLiteCpp) and to
# generating the same template code again; a unit does that once, and the
# libraries compile in about a third of their CPU time apart
# (docs/performance.md). A change to one file recompiles its unit. The files
# of a unit share its anonymous namespace, so no two files of a target define
# helpers of the same name: each file names its own, and what several need
# lives in a header.
function(orvik_unity_build target)
  if(ORVIK_UNITY_BATCH GREATER 1)
    set_target_properties(${target} PROPERTIES
      UNITY_BUILD ON
      UNITY_BUILD_BATCH_SIZE ${ORVIK_UNITY_BATCH})
  endif()
endfunction()

set(ORVIK_UNITY_BATCH 16 CACHE STRING
    "Library, demo service and fixture sources compiled together as one unit (1: each on its own)")

# orvik_tests(<name> [DEPS <targets>...])
# Builds the test program orvik_<name>_tests from every *_test.cpp file of the
# calling directory and registers its cases with CTest. The files are
# compiled several to a unit (see orvik_test_build_flags), so the helpers of
# one file must not share a name with another file's: each file names its
# own, and helpers that several files need live in a header of the directory.
function(orvik_tests name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(orvik_${name}_tests ${sources})
  target_link_libraries(orvik_${name}_tests PRIVATE ${ARG_DEPS} orvik_test_support
                        GTest::gtest GTest::gmock GTest::gtest_main)
  orvik_test_build_flags(orvik_${name}_tests)
  # Listing the cases runs the program; at test time it costs the build
  # nothing, and a program that is not run is not listed.
  gtest_discover_tests(orvik_${name}_tests
    WORKING_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}"
    NO_PRETTY_VALUES
    DISCOVERY_MODE PRE_TEST
    DISCOVERY_TIMEOUT 60)
endfunction()

# orvik_test_build_flags(<target>)
# Most of a test file's compile time goes to the GoogleTest and gmock headers,
# to generating code for the same GoogleTest templates in every file, and to
# optimising test bodies that run once. So every test program reads those
# headers from one precompiled header, built once by orvik_test_pch, its
# files are compiled a few at a time as one unit (a unity build: four test
# files take 40 % of their separate compile time together) unless
# ORVIK_TEST_UNITY_BATCH=1, and its objects are not optimised (-O0, with full
# debug information) in an optimised build. (-O1 is slower to build and, with
# GCC 12, makes -Warray-bounds report string concatenations in tests that are
# correct.) The libraries under test keep the build type's flags: the
# end-to-end and stress tests measure their real behaviour.
#
# A compiler uses a precompiled header only when the file is compiled with
# the options it was built with, so orvik_test_pch takes the test programs'
# options from here and the headers' macros from GoogleTest's targets; the
# test programs add only macros that those headers never read (their own
# paths, and those of the libraries they link). CMake compiles with
# -Winvalid-pch, so a header that no longer fits is an error with
# ORVIK_WERROR, not a silent slow build.
function(orvik_test_build_flags target)
  if(NOT TARGET orvik_test_pch)
    set(source "${PROJECT_BINARY_DIR}/test_pch/test_pch.cpp")
    file(CONFIGURE OUTPUT "${source}" CONTENT "// Builds the test programs' precompiled header.\n")
    add_library(orvik_test_pch OBJECT "${source}")
    target_link_libraries(orvik_test_pch PRIVATE GTest::gtest GTest::gmock)
    orvik_test_compile_options(orvik_test_pch)
    target_precompile_headers(orvik_test_pch PRIVATE ${ORVIK_TEST_PCH_HEADERS})
  endif()
  orvik_test_compile_options(${target})
  target_precompile_headers(${target} REUSE_FROM orvik_test_pch)
  if(ORVIK_TEST_UNITY_BATCH GREATER 1)
    # As many units as batches of ORVIK_TEST_UNITY_BATCH need, with the files
    # spread evenly over them: 17 files make units of 6, 6 and 5, not 8, 8
    # and 1, so the units build in about the same time side by side.
    get_target_property(files ${target} SOURCES)
    list(LENGTH files count)
    math(EXPR units "(${count} + ${ORVIK_TEST_UNITY_BATCH} - 1) / ${ORVIK_TEST_UNITY_BATCH}")
    if(units LESS 1)
      set(units 1)
    endif()
    math(EXPR batch "(${count} + ${units} - 1) / ${units}")
    set_target_properties(${target} PROPERTIES
      UNITY_BUILD ON
      UNITY_BUILD_BATCH_SIZE ${batch})
  endif()
endfunction()

function(orvik_test_compile_options target)
  target_compile_options(${target} PRIVATE
    $<$<CONFIG:RelWithDebInfo,Release>:${ORVIK_TEST_OPTIMIZE}>)
endfunction()

set(ORVIK_TEST_PCH_HEADERS <gmock/gmock.h> <gtest/gtest.h> <algorithm> <chrono> <functional>
    <map> <memory> <optional> <string> <string_view> <unordered_map> <vector>)
set(ORVIK_TEST_OPTIMIZE -O0 CACHE STRING "Optimisation of the test programs' own objects")
set(ORVIK_TEST_UNITY_BATCH 8 CACHE STRING "Test files compiled together as one unit (1: each on its own)")

# orvik_link_check(<name>)
# Builds orvik_<name>_link_check: an empty program that links every object of
# orvik_<name> and, beyond that, only what the library declares it depends
# on. A library that uses anything it does not declare fails to link here,
# even when every program that uses it happens to link that something too.
# tests/CMakeLists.txt runs each as a test.
function(orvik_link_check name)
  set(main "${PROJECT_BINARY_DIR}/link_check/main.cpp")
  file(CONFIGURE OUTPUT "${main}" CONTENT "int main() { return 0; }\n")
  add_executable(orvik_${name}_link_check "${main}")
  target_link_libraries(orvik_${name}_link_check PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,orvik_${name}>")
  set_target_properties(orvik_${name}_link_check PROPERTIES
    RUNTIME_OUTPUT_DIRECTORY "${PROJECT_BINARY_DIR}/link_check")
  set_property(GLOBAL APPEND PROPERTY ORVIK_LINK_CHECKS orvik_${name}_link_check)
endfunction()

# orvik_forbid_links(<target> <forbidden>...)
# Stops the configuration when <target> links any of <forbidden>, directly or
# through the libraries it links, and names the chain that brings it in.
function(orvik_forbid_links target)
  set(queue "${target}")
  set(seen "")
  while(queue)
    list(POP_FRONT queue t)
    if(t IN_LIST seen)
      continue()
    endif()
    list(APPEND seen "${t}")
    # Target names such as SQLite::SQLite3 are no variable names.
    string(MAKE_C_IDENTIFIER "via_${t}" key)
    if(t STREQUAL target)
      set(${key} "${target}")
    endif()
    if(t IN_LIST ARGN)
      message(FATAL_ERROR "${target} must not link ${t}, yet does: ${${key}}")
    endif()
    if(NOT TARGET "${t}")
      continue()
    endif()
    get_target_property(deps "${t}" INTERFACE_LINK_LIBRARIES)
    if(NOT deps)
      continue()
    endif()
    foreach(dep IN LISTS deps)
      # Private dependencies of a static library are still linked.
      string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" dep "${dep}")
      if(dep MATCHES "^\\$<" OR dep IN_LIST seen)
        continue()
      endif()
      string(MAKE_C_IDENTIFIER "via_${dep}" depKey)
      if(NOT DEFINED ${depKey})
        set(${depKey} "${${key}} -> ${dep}")
      endif()
      list(APPEND queue "${dep}")
    endforeach()
  endwhile()
endfunction()
