# Cross-build for 64-bit Windows with Debian's MinGW-w64 (the -posix thread
# model, which std::thread and std::call_once need). The SDK's DLLs are built
# with it, and a consumer configures with the installed copy.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(VEK_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${VEK_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${VEK_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${VEK_MINGW_TRIPLET}-windres)

# What is found for the target comes from Windows trees only: MinGW's own
# root, and the prefixes that the build names in CMAKE_PREFIX_PATH (an
# installed SDK such as this project's), searched as they are rather than
# under MinGW's root. Host programs are found on the host.
set(CMAKE_FIND_ROOT_PATH /usr/${VEK_MINGW_TRIPLET})
foreach(vek_prefix IN LISTS CMAKE_PREFIX_PATH)
  list(APPEND CMAKE_FIND_ROOT_PATH ${vek_prefix})
endforeach()
if(DEFINED ENV{CMAKE_PREFIX_PATH})
  string(REPLACE ":" ";" vek_prefixes "$ENV{CMAKE_PREFIX_PATH}")
  list(APPEND CMAKE_FIND_ROOT_PATH ${vek_prefixes})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# This file is installed with the SDK (lib/cmake/VEKCompassNavigator/), for
# consumers: it sets no emulator. The project's own build runs its programs
# under Wine through a script of its own (cmake/VEKWindows.cmake); a
# consumer that runs its tests under Wine sets CMAKE_CROSSCOMPILING_EMULATOR
# (e.g. to wine64).
