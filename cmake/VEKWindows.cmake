# The Windows build (MinGW-w64, run under Wine): DLL names without the "lib"
# prefix, the emulator script with its Wine prefix, and the compiler's
# run-time DLLs beside the programs so that the build tree runs as it is.
set(CMAKE_SHARED_LIBRARY_PREFIX "")
set(CMAKE_SHARED_MODULE_PREFIX "")

find_program(VEK_WINE64 NAMES wine64 PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH REQUIRED)
find_program(VEK_WINESERVER NAMES wineserver64 wineserver PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(VEK_WINEPREFIX ${CMAKE_BINARY_DIR}/wine)
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine-run.in ${CMAKE_BINARY_DIR}/wine-run @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(VEK_WINE_RUN ${CMAKE_BINARY_DIR}/wine-run)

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
endforeach()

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
