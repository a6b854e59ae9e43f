# orvik_module(<name> [DEPS <targets>...])
# Builds the static library orvik_<name> from every .cpp file of the calling
# directory. Headers are included by their path below src/, e.g.
# "config/config.h".
function(orvik_module name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp")
  # A program's main.cpp belongs to its executable, not to the library.
  list(FILTER sources EXCLUDE REGEX "/main\\.cpp$")
  if(sources)
    add_library(orvik_${name} STATIC ${sources})
    target_include_directories(orvik_${name} PUBLIC "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(orvik_${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(orvik_${name} INTERFACE)
    target_include_directories(orvik_${name} INTERFACE "${PROJECT_SOURCE_DIR}/src")
    target_link_libraries(orvik_${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# orvik_tests(<name> [DEPS <targets>...])
# Builds the test program orvik_<name>_tests from every *_test.cpp file of the
# calling directory and registers its cases with CTest.
function(orvik_tests name)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/*_test.cpp")
  if(NOT sources)
    return()
  endif()
  add_executable(orvik_${name}_tests ${sources})
  target_link_libraries(orvik_${name}_tests PRIVATE ${ARG_DEPS} orvik_test_support
                        GTest::gtest GTest::gmock GTest::gtest_main)
  gtest_discover_tests(orvik_${name}_tests
    WORKING_DIRECTORY "${CMAKE_CURRENT_SOURCE_DIR}"
    NO_PRETTY_VALUES
    DISCOVERY_TIMEOUT 60)
endfunction()
