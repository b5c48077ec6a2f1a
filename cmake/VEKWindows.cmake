# The Windows build (MinGW-w64, run under Wine): DLL names without the "lib"
# prefix, the emulator script with its Wine prefix, the compiler's run-time
# DLLs beside the programs so that the build tree runs as it is (and in the
# installed bin/), and the DLLs' version resources.
set(CMAKE_SHARED_LIBRARY_PREFIX "")
set(CMAKE_SHARED_MODULE_PREFIX "")

find_program(VEK_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH REQUIRED)
find_program(VEK_WINESERVER NAMES wineserver64 wineserver PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(VEK_WINEPREFIX ${CMAKE_BINARY_DIR}/wine)
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.in ${CMAKE_BINARY_DIR}/wine-run @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(VEK_WINE_RUN ${CMAKE_BINARY_DIR}/wine-run)
# CMake runs every test program of this build through it (set before the
# first target, whose CROSSCOMPILING_EMULATOR it initialises).
set(CMAKE_CROSSCOMPILING_EMULATOR ${VEK_WINE_RUN})

# The prefix is made once, here, rather than by the first tests that run at
# the same time.
if(NOT EXISTS ${VEK_WINEPREFIX}/system.reg)
  message(STATUS "Making the Wine prefix ${VEK_WINEPREFIX}")
  execute_process(COMMAND env WINEPREFIX=${VEK_WINEPREFIX} WINEDEBUG=-all WINEDLLOVERRIDES=mscoree,mshtml=
                          ${VEK_WINE64} wineboot --init RESULT_VARIABLE wineboot_status)
  execute_process(COMMAND env WINEPREFIX=${VEK_WINEPREFIX} ${VEK_WINESERVER} -w)
  if(NOT wineboot_status EQUAL 0 OR NOT EXISTS ${VEK_WINEPREFIX}/system.reg)
    message(FATAL_ERROR "wineboot could not make ${VEK_WINEPREFIX}")
  endif()
endif()

# One C++ run-time for the host, the module, the session library and the
# programs, as on Linux: libstdc++, libgcc and winpthreads as DLLs.
foreach(runtime libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${runtime}
    OUTPUT_VARIABLE runtime_path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE ${runtime_path})
    find_file(runtime_path ${runtime} PATHS /usr/${VEK_MINGW_TRIPLET}/lib NO_DEFAULT_PATH NO_CACHE)
  endif()
  if(NOT EXISTS ${runtime_path})
    message(FATAL_ERROR "cannot find the run-time DLL ${runtime}")
  endif()
  file(COPY ${runtime_path} DESTINATION ${CMAKE_RUNTIME_OUTPUT_DIRECTORY})
  list(APPEND VEK_WINDOWS_RUNTIME_DLLS ${runtime_path})
endforeach()

# A version resource made from the project's version, for a DLL or program
# (what Windows shows as its file and product version).
enable_language(RC)
function(vek_version_resource target description)
  get_target_property(type ${target} TYPE)
  set(VEK_RC_FILE_TYPE VFT_APP)
  set(VEK_RC_SUFFIX .exe)
  if(NOT type STREQUAL "EXECUTABLE")
    set(VEK_RC_FILE_TYPE VFT_DLL)
    set(VEK_RC_SUFFIX .dll)
  endif()
  get_target_property(VEK_RC_NAME ${target} OUTPUT_NAME)
  if(NOT VEK_RC_NAME)
    set(VEK_RC_NAME ${target})
  endif()
  set(VEK_RC_DESCRIPTION "${description}")
  configure_file(${PROJECT_SOURCE_DIR}/cmake/VEKVersion.rc.in ${CMAKE_BINARY_DIR}/version/${target}.rc @ONLY)
  target_sources(${target} PRIVATE ${CMAKE_BINARY_DIR}/version/${target}.rc)
endfunction()

# GoogleTest from Debian's sources, built with this compiler and linked
# statically into each test program.
function(vek_windows_googletest)
  set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
  set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
  set(BUILD_SHARED_LIBS OFF)
  add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  if(NOT TARGET GTest::gtest)  # older sources make no namespaced names
    add_library(GTest::gtest ALIAS gtest)
  endif()
endfunction()
