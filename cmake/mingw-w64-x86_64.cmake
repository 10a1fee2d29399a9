# Cross-compiles for Windows x86-64 with Debian's MinGW-w64 (POSIX threads), against the
# static libraries that scripts/build-windows builds into build-windows/prefix/:
#   cmake -S . -B build-windows/game -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# Executables link statically (libgcc, libstdc++ and winpthreads included), so that they run
# with no DLL beside them; CTest and gtest_discover_tests run them under Wine
# (scripts/wine-run).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(Q2_MINGW_HOST x86_64-w64-mingw32)

# Another prefix may be named with -DQ2_WINDOWS_PREFIX=<dir>.
get_filename_component(q2_root "${CMAKE_CURRENT_LIST_DIR}/.." ABSOLUTE)
set(Q2_WINDOWS_PREFIX "${q2_root}/build-windows/prefix" CACHE PATH
    "Prefix of the Windows libraries (scripts/build-windows builds it)")
# try_compile projects get the same prefix.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES Q2_WINDOWS_PREFIX)

set(CMAKE_C_COMPILER ${Q2_MINGW_HOST}-gcc-posix)
set(CMAKE_CXX_COMPILER ${Q2_MINGW_HOST}-g++-posix)
set(CMAKE_RC_COMPILER ${Q2_MINGW_HOST}-windres)
set(CMAKE_AR ${Q2_MINGW_HOST}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${Q2_MINGW_HOST}-gcc-ranlib-posix CACHE FILEPATH "")

# Headers, libraries and CMake packages from the prefix and the MinGW sysroot only; programs
# from the build machine.
set(CMAKE_FIND_ROOT_PATH "${Q2_WINDOWS_PREFIX}" /usr/${Q2_MINGW_HOST})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads the prefix's .pc files alone, and their static link lines.
set(ENV{PKG_CONFIG_LIBDIR} "${Q2_WINDOWS_PREFIX}/lib/pkgconfig:${Q2_WINDOWS_PREFIX}/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")
set(PKG_CONFIG_EXECUTABLE pkg-config CACHE FILEPATH "")
set(PKG_CONFIG_ARGN --static CACHE STRING "")

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static-libgcc -static-libstdc++")

set(CMAKE_CROSSCOMPILING_EMULATOR "${q2_root}/scripts/wine-run")
