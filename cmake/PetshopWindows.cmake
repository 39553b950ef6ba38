# SPDX-License-Identifier: MIT
# A build for Windows: the folders of the DLLs the programs load (the
# toolkit's and, with MinGW, its C++ runtime's), where the portable install
# takes them from; in a cross build the tests run under Wine
# (cmake/wine-run), which finds the DLLs on the same folders.
set(PETSHOP_WINDOWS_DLL_DIRS "")
get_target_property(core Qt6::Core IMPORTED_LOCATION_RELEASE)
get_filename_component(dir ${core} DIRECTORY)
list(APPEND PETSHOP_WINDOWS_DLL_DIRS ${dir})
if(MINGW)
  foreach(dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
    execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${dll}
                    OUTPUT_VARIABLE path OUTPUT_STRIP_TRAILING_WHITESPACE)
    if(IS_ABSOLUTE "${path}")
      get_filename_component(dir ${path} DIRECTORY)
      get_filename_component(dir ${dir} REALPATH)
      list(APPEND PETSHOP_WINDOWS_DLL_DIRS ${dir})
    endif()
  endforeach()
endif()
list(REMOVE_DUPLICATES PETSHOP_WINDOWS_DLL_DIRS)

if(CMAKE_CROSSCOMPILING)
  string(REPLACE ";" ":" path "${PETSHOP_WINDOWS_DLL_DIRS}")
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run --dll-path=${path})
endif()
