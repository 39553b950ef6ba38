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

# The licences of what the portable folder holds, as text files Windows
# opens (CR LF): LICENSE.txt, the program's; licenses/README.txt, which part
# is under which licence and where the toolkit's source is; Debian's
# copyright files of the toolkit's source package (recorded by
# scripts/windows-qt beside its build) and of the MinGW runtime's packages;
# and each licence text those files refer to in /usr/share/common-licenses.
# Needs a Debian build machine; elsewhere the folder has LICENSE.txt only.
set(licenses ${PROJECT_BINARY_DIR}/licenses)
file(MAKE_DIRECTORY ${licenses})
function(petshop_windows_text from to)
  file(READ ${from} text)
  string(REPLACE "\r\n" "\n" text "${text}")
  string(REPLACE "\n" "\r\n" text "${text}")
  file(WRITE ${to} "${text}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${from})
endfunction()
petshop_windows_text(${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_BINARY_DIR}/LICENSE.txt)
set(PETSHOP_WINDOWS_LICENSE ${PROJECT_BINARY_DIR}/LICENSE.txt)
set(PETSHOP_WINDOWS_LICENSES "")

get_target_property(core Qt6::Core IMPORTED_LOCATION_RELEASE)
get_filename_component(qt_prefix ${core} DIRECTORY)
get_filename_component(qt_prefix ${qt_prefix} DIRECTORY)
set(qt_notes ${qt_prefix}/share/petshop)
find_program(DPKG_QUERY dpkg-query)
if(EXISTS ${qt_notes}/qt-copyright AND DPKG_QUERY)
  file(STRINGS ${qt_notes}/qt-source qt_source LIMIT_COUNT 1)
  file(STRINGS ${qt_notes}/qt-configure qt_configure LIMIT_COUNT 1)
  string(REPLACE " " ";" qt_source_fields "${qt_source}")
  list(GET qt_source_fields 1 qt_source_version)
  string(REPLACE "+" "%2B" qt_snapshot_version "${qt_source_version}")
  set(copyrights ${qt_notes}/qt-copyright)
  set(copyright_names Qt-copyright.txt)
  # The Debian package of each MinGW DLL, and the source package it is built from.
  foreach(dll IN LISTS PETSHOP_MINGW_DLLS)
    execute_process(COMMAND ${DPKG_QUERY} -S ${dll} OUTPUT_VARIABLE owner
                    OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
    string(REGEX REPLACE ":.*" "" package "${owner}")
    execute_process(COMMAND ${DPKG_QUERY} -W "-f=\${source:Package} \${source:Version}" ${package}
                    OUTPUT_VARIABLE source OUTPUT_STRIP_TRAILING_WHITESPACE
                    COMMAND_ERROR_IS_FATAL ANY)
    get_filename_component(name ${dll} NAME)
    set(source_of_${name} "${source}")
    set(copyright_of_${name} ${package}-copyright.txt)
    if(NOT ${package}-copyright.txt IN_LIST copyright_names)
      list(APPEND copyrights /usr/share/doc/${package}/copyright)
      list(APPEND copyright_names ${package}-copyright.txt)
    endif()
  endforeach()
  set(texts "")
  foreach(copyright name IN ZIP_LISTS copyrights copyright_names)
    petshop_windows_text(${copyright} ${licenses}/${name})
    list(APPEND PETSHOP_WINDOWS_LICENSES ${licenses}/${name})
    file(READ ${copyright} text)
    string(REGEX MATCHALL "/usr/share/common-licenses/[A-Za-z0-9.+_-]*[A-Za-z0-9+_-]" refs "${text}")
    list(APPEND texts ${refs})
  endforeach()
  list(REMOVE_DUPLICATES texts)
  list(SORT texts)
  set(text_names "")
  foreach(text IN LISTS texts)
    get_filename_component(name ${text} NAME)
    petshop_windows_text(${text} ${licenses}/${name}.txt)
    list(APPEND PETSHOP_WINDOWS_LICENSES ${licenses}/${name}.txt)
    string(APPEND text_names " ${name}.txt")
  endforeach()
  configure_file(${PROJECT_SOURCE_DIR}/packaging/windows-licenses.txt.in ${licenses}/README.txt.lf @ONLY)
  petshop_windows_text(${licenses}/README.txt.lf ${licenses}/README.txt)
  list(APPEND PETSHOP_WINDOWS_LICENSES ${licenses}/README.txt)
else()
  message(STATUS "No licence files of the toolkit and the MinGW runtime: ${qt_notes} has none "
                 "(scripts/windows-qt writes them) or this is no Debian machine")
endif()
