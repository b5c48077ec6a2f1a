# Packages of the installed tree (cpack, from a build's directory): a .tar.gz
# and a .deb on Linux, a .zip on Windows. Each holds what `cmake --install`
# installs: the libraries, the public headers, the CMake package, the
# sandbox and the documentation. packaging/check-package compares a
# package's files with the checked-in list.
set(CPACK_PACKAGE_NAME VEKCompassNavigator)
set(CPACK_PACKAGE_VENDOR "VEKCompassNavigator")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "Compass colouring, compass utilities and lock-status cache module, with a stand-in host and a sandbox")
set(CPACK_PACKAGE_CONTACT "VEKCompassNavigator developers <vek-compass-navigator@localhost>")
set(CPACK_RESOURCE_FILE_README ${PROJECT_SOURCE_DIR}/README.md)
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_STRIP_FILES OFF)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_SYSTEM_NAME windows-x86_64)
else()
  set(CPACK_GENERATOR "TGZ;DEB")
  set(CPACK_DEBIAN_PACKAGE_NAME vekcompassnavigator)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION libdevel)
  # The dependencies with the versions that the packaged binaries need, as
  # Debian's own packages state them: dpkg-shlibdeps (from dpkg-dev, with
  # `file`) reads the binaries' needs against the installed libraries'
  # symbol files (libc6 (>= 2.34) for GLIBC_2.34, ...). The package's own
  # libraries are found in the packaged tree.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${CMAKE_INSTALL_LIBDIR})
endif()
include(CPack)
