# Installation: the module and the host stand-in, their public headers, and a
# CMake package so that other modules can find_package(VEKCompassNavigator)
# and link VEK::CompassNavigator (which brings VEK::Host).
include(CMakePackageConfigHelpers)

set_target_properties(VEKHost PROPERTIES EXPORT_NAME Host)
set_target_properties(VEKCompassNavigator PROPERTIES EXPORT_NAME CompassNavigator)
set_target_properties(VEKHostTesting PROPERTIES EXPORT_NAME HostTesting)

# On Windows the DLLs go to bin/, beside the programs that load them, and
# their import libraries (.dll.a), which a consumer links, to lib/.
install(TARGETS VEKHost VEKCompassNavigator EXPORT VEKCompassNavigatorTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The instruments' target is exported on its own, with their headers, in the
# component HostTesting: an install without it defines no VEK::HostTesting
# (whose include folder would be missing), and the package's configuration
# file reports the component as not found when it is asked for.
install(TARGETS VEKHostTesting EXPORT VEKCompassNavigatorHostTestingTargets COMPONENT HostTesting)
# The C++ run-time DLLs that the host, the module and their consumers share
# (see docs/integrators.md, "Building for Windows").
if(WIN32)
  install(FILES ${VEK_WINDOWS_RUNTIME_DLLS} DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# What callers include. The module's internals stay private.
install(FILES
  module/VEKCompassNavigatorExport.h
  compass_tree/VEKIGraphContainerAccess.h
  compass_tree/VEKCompassInTreeEnabler.h
  compass_tree/VEKAuthoringCompassTreeUpdateAdapter.h
  compass_utilities/VEKCompassNavigatorUtilities.h
  lock_cache/VEKPLMLockCacheServices.h
  DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/VEKCompassNavigator)
file(GLOB vek_host_headers ${PROJECT_SOURCE_DIR}/host/*.h)
list(FILTER vek_host_headers EXCLUDE REGEX "VEKHost(Internal|Access)\\.h$")  # the stand-in's own
install(FILES ${vek_host_headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/VEKHost)
# The stand-in's instruments, for other modules' tests (VEK::HostTesting): a
# component and a folder of their own, never among the contract headers.
file(GLOB vek_host_testing_headers ${PROJECT_SOURCE_DIR}/host/testing/*.h)
install(FILES ${vek_host_testing_headers} DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/VEKHostTesting
  COMPONENT HostTesting)

set(vek_package_dir ${CMAKE_INSTALL_LIBDIR}/cmake/VEKCompassNavigator)
install(EXPORT VEKCompassNavigatorTargets NAMESPACE VEK:: DESTINATION ${vek_package_dir})
install(EXPORT VEKCompassNavigatorHostTestingTargets NAMESPACE VEK:: DESTINATION ${vek_package_dir}
  COMPONENT HostTesting)
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/VEKCompassNavigatorConfig.cmake.in
  ${PROJECT_BINARY_DIR}/VEKCompassNavigatorConfig.cmake INSTALL_DESTINATION ${vek_package_dir})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/VEKCompassNavigatorConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/VEKCompassNavigatorConfig.cmake
  ${PROJECT_BINARY_DIR}/VEKCompassNavigatorConfigVersion.cmake DESTINATION ${vek_package_dir})
# On Windows the toolchain file that the DLLs were built with, beside the
# package: a consumer configures with it from the install alone
# (-DCMAKE_TOOLCHAIN_FILE=PREFIX/lib/cmake/VEKCompassNavigator/mingw-w64-x86_64.cmake).
if(WIN32)
  install(FILES ${PROJECT_SOURCE_DIR}/cmake/mingw-w64-x86_64.cmake DESTINATION ${vek_package_dir})
endif()

# The documentation, the README with docs/ below it as in the sources, so
# that its links hold.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
file(GLOB vek_docs ${PROJECT_SOURCE_DIR}/docs/*.md)
install(FILES ${vek_docs} DESTINATION ${CMAKE_INSTALL_DOCDIR}/docs)
