# Cross build for 64-bit Windows with Debian's mingw-w64 (POSIX threads, so
# std::thread and std::mutex work). Test programs run through wine.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MORAVOX_MINGW_TRIPLE x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MORAVOX_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MORAVOX_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${MORAVOX_MINGW_TRIPLE}-windres)
set(CMAKE_AR ${MORAVOX_MINGW_TRIPLE}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${MORAVOX_MINGW_TRIPLE}-gcc-ranlib-posix CACHE FILEPATH "")

# Static C and C++ runtimes (and winpthread): the installed folder needs no DLL
# beside the programs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# The third-party libraries built for Windows live in this prefix.
if(NOT MORAVOX_WINDOWS_PREFIX)
    set(MORAVOX_WINDOWS_PREFIX "$ENV{MORAVOX_WINDOWS_PREFIX}")
endif()
set(MORAVOX_WINDOWS_PREFIX "${MORAVOX_WINDOWS_PREFIX}" CACHE PATH "Third-party libraries built for Windows")

set(CMAKE_FIND_ROOT_PATH /usr/${MORAVOX_MINGW_TRIPLE} ${MORAVOX_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE BOTH)

# pkg-config is pointed at the prefix in cmake/Dependencies.cmake.

# Programs of the build run under wine, in a wine prefix of the build tree's own.
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_COMMAND} -E env MORAVOX_WINEPREFIX=${CMAKE_BINARY_DIR}/wine
    ${CMAKE_CURRENT_LIST_DIR}/../../scripts/windows/wine-run.sh)
