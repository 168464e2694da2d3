# SPDX-License-Identifier: MIT
# cmake -DMANIFEST=<build>/install_manifest.txt -P uninstall.cmake
# Removes every file the last install listed. The manifest holds the paths
# without DESTDIR, so the same DESTDIR must be given again.
if(NOT EXISTS "${MANIFEST}")
  message(FATAL_ERROR "Nothing to uninstall: ${MANIFEST} does not exist; run the install first.")
endif()
file(STRINGS "${MANIFEST}" installed)
foreach(path IN LISTS installed)
  set(file "$ENV{DESTDIR}${path}")
  if(IS_SYMLINK "${file}" OR EXISTS "${file}")
    message(STATUS "Removing ${file}")
    file(REMOVE "${file}")
  else()
    message(STATUS "Already gone: ${file}")
  endif()
endforeach()
