# Shared helpers of the suite's CMake files.

# Warnings for our own targets, errors unless SUITE_WARNINGS_AS_ERRORS is OFF: a new warning in
# our code fails the build (and CI). The headers of the libraries we use come from imported
# targets or the compiler's own folders, which are system includes, so their warnings stay out.
option(SUITE_WARNINGS_AS_ERRORS "Treat compiler warnings in the suite's own code as errors" ON)
function(suite_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wshadow)
  if(SUITE_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# suite_library(name SOURCES ... DEPS ...): one library per area, its folder on the include path
# so that headers are included as "area/header.h" from the source root.
function(suite_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  suite_warnings(${name})
endfunction()

# suite_test(name SOURCES ... DEPS ... [ENV VAR=value ...] [TIMEOUT seconds]): one GoogleTest
# executable registered with CTest. Tests run in their own scratch folder under the build tree,
# headless, with no kit script, and with the ENV settings; with TIMEOUT, a test that has not ended
# after that many seconds is stopped and fails (for tests of a wait that must not happen).
# Nothing without SUITE_TESTS.
function(suite_test name)
  if(NOT SUITE_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "" "TIMEOUT" "SOURCES;DEPS;ENV" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/cmake/test_main.cpp)
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock)
  suite_warnings(${name})
  set(work ${CMAKE_CURRENT_BINARY_DIR}/${name}_work)
  file(MAKE_DIRECTORY ${work})
  list(JOIN ARG_ENV "|" environment)
  target_compile_definitions(${name} PRIVATE
    SUITE_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    SUITE_SHARED_DATA_DIR="${PROJECT_SOURCE_DIR}/../shared/data"
    SUITE_TEST_ENV="${environment}")
  set(limit "")
  if(ARG_TIMEOUT)
    set(limit PROPERTIES TIMEOUT ${ARG_TIMEOUT})
  endif()
  gtest_discover_tests(${name} WORKING_DIRECTORY ${work} DISCOVERY_TIMEOUT 60 ${limit})
endfunction()

# suite_test_starts(test program ...): a test that starts the suite's own programs: they are built
# before it, and each one's path is known to it as <PROGRAM>_PATH (KALTRIX_PATH for kaltrix). The
# programs may belong to areas added after the test's.
function(suite_test_starts test)
  if(NOT TARGET ${test})
    return()
  endif()
  foreach(program IN LISTS ARGN)
    string(TOUPPER ${program} name)
    add_dependencies(${test} ${program})
    target_compile_definitions(${test} PRIVATE ${name}_PATH="$<TARGET_FILE:${program}>")
  endforeach()
endfunction()
