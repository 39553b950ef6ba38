# SPDX-License-Identifier: MIT
# Read by cpack before it builds a package (CPACK_PROJECT_CONFIG_FILE): the
# time stamps in the package are SOURCE_DATE_EPOCH, so that two packages of
# one commit are the same file. Unless the environment sets it, it is the
# time of the last commit; outside a git checkout, the date of the latest
# entry of debian/changelog, as dpkg-buildpackage takes it.
if(NOT "$ENV{SOURCE_DATE_EPOCH}" MATCHES "^[0-9]+$")
  execute_process(
    COMMAND git -C "${CPACK_PETSHOP_SOURCE_DIR}" log -1 --format=%ct
    OUTPUT_VARIABLE epoch
    OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE failed
    ERROR_QUIET)
  if(failed OR NOT epoch MATCHES "^[0-9]+$")
    file(STRINGS "${CPACK_PETSHOP_SOURCE_DIR}/packaging/debian/changelog" trailer
         REGEX "^ -- .*  " LIMIT_COUNT 1)
    string(REGEX REPLACE "^ -- .*  " "" date "${trailer}")
    execute_process(
      COMMAND date -u -d "${date}" +%s
      OUTPUT_VARIABLE epoch
      OUTPUT_STRIP_TRAILING_WHITESPACE
      RESULT_VARIABLE failed)
    if(failed OR NOT epoch MATCHES "^[0-9]+$")
      message(FATAL_ERROR "no time for the package's files: neither git nor the date "
                          "\"${date}\" of debian/changelog gave one; set SOURCE_DATE_EPOCH")
    endif()
  endif()
  set(ENV{SOURCE_DATE_EPOCH} "${epoch}")
endif()
