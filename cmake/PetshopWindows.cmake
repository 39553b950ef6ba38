# SPDX-License-Identifier: MIT
# A build for Windows. With MinGW the programs load its C++ runtime's DLLs,
# which the portable install ships beside the toolkit's (PETSHOP_MINGW_DLLS);
# in a cross build the tests run under Wine (cmake/wine-run), which finds
# the DLLs in the folders of both.
set(PETSHOP_MINGW_DLLS "")
if(MINGW)
  foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(NOT IS_ABSOLUTE "${path}")  # MinGW builds for Windows keep them beside g++
      get_filename_component(compiler_dir ${CMAKE_CXX_COMPILER} DIRECTORY)
      set(path ${compiler_dir}/${dll})
    endif()
    if(NOT EXISTS "${path}")
      message(FATAL_ERROR "${CMAKE_CXX_COMPILER} has no ${dll}")
    endif()
    get_filename_component(path ${path} REALPATH)
    list(APPEND PETSHOP_MINGW_DLLS ${path})
  endforeach()
endif()

if(CMAKE_CROSSCOMPILING)
  get_target_property(core Qt6::Core IMPORTED_LOCATION_RELEASE)
  set(dirs ${core} ${PETSHOP_MINGW_DLLS})
  list(TRANSFORM dirs REPLACE "/[^/]*$" "")
  list(REMOVE_DUPLICATES dirs)
  string(REPLACE ";" ":" path "${dirs}")
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run --dll-path=${path})
endif()
