# SPDX-License-Identifier: MIT
# petshop_add_qt_test(<executable> SOURCES <file>... LIBRARIES <target>...
#                     [SCALES <factor>...] [ENVIRONMENT <VAR=value>...] [TIMEOUT <s>])
# Builds a Qt Test program and registers it with CTest under the name of the
# executable without its "_test", run offscreen with accessibility on; with
# SCALES, once at each screen scale instead, as <name>_scale_<factor>.
function(petshop_add_qt_test executable)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "TIMEOUT" "SOURCES;LIBRARIES;SCALES;ENVIRONMENT")
  add_executable(${executable} ${arg_SOURCES})
  target_link_libraries(${executable} PRIVATE ${arg_LIBRARIES} Qt6::Test)
  if(WIN32)  # the toolkit's variables under Wine: see cmake/wine-run
    target_sources(${executable} PRIVATE ${PROJECT_SOURCE_DIR}/tests/windows/wine_environment.cpp)
  endif()
  string(REGEX REPLACE "_test$" "" name ${executable})
  set(platform offscreen)
  if(WIN32)  # Windows' own platform: under Wine, in a private X server
    set(platform windows)
  endif()
  set(environment QT_QPA_PLATFORM=${platform} QT_ACCESSIBILITY=1 ${arg_ENVIRONMENT})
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
  if(arg_TIMEOUT)
    set_tests_properties(${tests} PROPERTIES TIMEOUT ${arg_TIMEOUT})
  endif()
endfunction()
