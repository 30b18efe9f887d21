# Cross-building for 64-bit Windows with Debian's mingw-w64, posix threading
# model (std::thread and std::mutex need it). The -posix names are called
# explicitly: installing the win32 variant switches the unsuffixed ones.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

# The libraries built for Windows (build.sh names their folders) are looked
# in as system roots too: finding wxWidgets checks its headers and the
# libraries that wx-config names (libjpeg, libpng) there.
set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32 ${VELARION_WINDOWS_LIBRARIES})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
# Dependencies built for Windows live in a cache outside the system root.
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# Self-contained programs: no libstdc++, libgcc or winpthread DLLs beside them.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Test programs run under Wine. Their tests are listed when CTest runs, not at
# build time: Wine then runs inside the test's network namespace, never outside.
set(CMAKE_CROSSCOMPILING_EMULATOR wine)
set(CMAKE_GTEST_DISCOVER_TESTS_DISCOVERY_MODE PRE_TEST)
