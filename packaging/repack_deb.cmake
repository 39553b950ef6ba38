# SPDX-License-Identifier: MIT
# Run by cpack once it has built the package (CPACK_POST_BUILD_SCRIPTS).
# CPack writes the control member with gzip whatever
# CPACK_DEBIAN_COMPRESSION_TYPE says (that one applies to the data member);
# dpkg-deb builds the package again from its own raw extract, with both
# members in xz as dpkg-deb makes them, its time stamps clamped to
# SOURCE_DATE_EPOCH and its entries sorted.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()
find_program(DPKG_DEB dpkg-deb REQUIRED)
foreach(package IN LISTS CPACK_PACKAGE_FILES)
  set(tree "${package}.tree")
  file(REMOVE_RECURSE "${tree}")
  execute_process(COMMAND "${DPKG_DEB}" --raw-extract "${package}" "${tree}"
                  COMMAND_ERROR_IS_FATAL ANY)
  execute_process(COMMAND "${DPKG_DEB}" --root-owner-group -Zxz -z9 --build "${tree}" "${package}"
                  OUTPUT_QUIET COMMAND_ERROR_IS_FATAL ANY)
  file(REMOVE_RECURSE "${tree}")
endforeach()
