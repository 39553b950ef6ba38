# SPDX-License-Identifier: MIT

# petshop_add_build_test()
# Registers the test "build", which brings the build tree up to date, as the
# set-up of the fixture every test requires: CTest runs it first whatever
# subset is asked for (-R), and a failed build leaves every test not run
# instead of running the binaries of the last good build.
function(petshop_add_build_test)
  cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
  add_test(NAME build COMMAND ${CMAKE_COMMAND} --build ${CMAKE_BINARY_DIR} --parallel ${cores})
  set_tests_properties(build PROPERTIES FIXTURES_SETUP petshop_build TIMEOUT 1800)
endfunction()

# petshop_use_qt_test()
# The set-up of a folder of Qt Test programs: Qt Test found, expected texts
# spelt as plain literals (no QT_NO_CAST_FROM_ASCII), and the shared helpers
# named: ${support}, the folder, ${window_test_helpers}, the headers of the
# tests that show windows, and ${failing_allocator}, the replacement
# operator new that fails on request.
macro(petshop_use_qt_test)
  find_package(Qt6 REQUIRED COMPONENTS Test)
  remove_definitions(-DQT_NO_CAST_FROM_ASCII)
  set(support ${PROJECT_SOURCE_DIR}/tests/support)
  set(window_test_helpers ${support}/message_box_watcher.h ${support}/strict_warnings.h
                          ${support}/window_fixture.h)
  set(failing_allocator ${support}/failing_allocator.cpp ${support}/failing_allocator.h
                        ${support}/standard_new.h)
endmacro()

# petshop_tests_need_the_build()
# Makes every test added so far in the calling directory require the
# up-to-date build (tests discovered at test time take
# FIXTURES_REQUIRED petshop_build through their own properties).
function(petshop_tests_need_the_build)
  get_directory_property(tests TESTS)
  list(REMOVE_ITEM tests build)
  if(tests)
    set_tests_properties(${tests} PROPERTIES FIXTURES_REQUIRED petshop_build)
  endif()
endfunction()

# petshop_add_qt_test(<executable> SOURCES <file>... LIBRARIES <target>...
#                     [SCALES <factor>...] [ENVIRONMENT <VAR=value>...] [TIMEOUT <s>])
# Builds a Qt Test program and registers it with CTest under the name of the
# executable without its "_test", run offscreen with accessibility on; with
# SCALES, once at each screen scale instead, as <name>_scale_<factor>.
# TIMEOUT (seconds) defaults to 60: the slowest program takes 6 s under the
# sanitizers. Qt Test's own watchdog gets half of it for each test function
# (each row of a table), so that a hang is reported with the function's name
# and a stack before CTest kills the program.
function(petshop_add_qt_test executable)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "TIMEOUT" "SOURCES;LIBRARIES;SCALES;ENVIRONMENT")
  add_executable(${executable} ${arg_SOURCES})
  target_link_libraries(${executable} PRIVATE ${arg_LIBRARIES} Qt6::Test)
  if(WIN32)  # the toolkit's variables under Wine: see cmake/wine-run
    target_sources(${executable} PRIVATE ${PROJECT_SOURCE_DIR}/tests/windows/wine_environment.cpp)
  endif()
  string(REGEX REPLACE "_test$" "" name ${executable})
  if(NOT arg_TIMEOUT)
    set(arg_TIMEOUT 60)
  endif()
  math(EXPR function_timeout_ms "${arg_TIMEOUT} * 500")
  set(platform offscreen)
  if(WIN32)  # Windows' own platform: under Wine, in a private X server
    set(platform windows)
  endif()
  set(environment QT_QPA_PLATFORM=${platform} QT_ACCESSIBILITY=1
                  QTEST_FUNCTION_TIMEOUT=${function_timeout_ms} ${arg_ENVIRONMENT})
  set(tests)
  if(arg_SCALES)
    foreach(scale ${arg_SCALES})
      add_test(NAME ${name}_scale_${scale} COMMAND ${executable})
      set_tests_properties(${name}_scale_${scale} PROPERTIES
                           ENVIRONMENT "${environment};QT_SCALE_FACTOR=${scale}")
      list(APPEND tests ${name}_scale_${scale})
    endforeach()
  else()
    add_test(NAME ${name} COMMAND ${executable})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "${environment}")
    list(APPEND tests ${name})
  endif()
  # Qt Test counts initTestCase and cleanupTestCase: a program whose test
  # functions are not slots runs those two only and would pass.
  set_tests_properties(${tests} PROPERTIES TIMEOUT ${arg_TIMEOUT}
                       FAIL_REGULAR_EXPRESSION "Totals: [0-2] passed, 0 failed, 0 skipped")
endfunction()
