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
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "libc6, libstdc++6, libgcc-s1")
endif()
include(CPack)
