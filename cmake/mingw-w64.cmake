# Cross build for Windows with Debian's mingw-w64 (the POSIX-threads compilers, needed for
# std::thread and std::mutex). ZELVANTA_MINGW_ARCH picks x86_64 (default) or i686.
set(CMAKE_SYSTEM_NAME Windows)
if(NOT ZELVANTA_MINGW_ARCH)
  set(ZELVANTA_MINGW_ARCH x86_64)
endif()
set(CMAKE_SYSTEM_PROCESSOR ${ZELVANTA_MINGW_ARCH})
set(ZELVANTA_MINGW_TRIPLE ${ZELVANTA_MINGW_ARCH}-w64-mingw32)
# The compiler checks' own projects read this file again and need the same choices.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ZELVANTA_MINGW_ARCH ZELVANTA_MINGW_STATIC)

set(CMAKE_C_COMPILER ${ZELVANTA_MINGW_TRIPLE}-gcc-posix)
set(CMAKE_CXX_COMPILER ${ZELVANTA_MINGW_TRIPLE}-g++-posix)
set(CMAKE_RC_COMPILER ${ZELVANTA_MINGW_TRIPLE}-windres)
set(CMAKE_STRIP ${ZELVANTA_MINGW_TRIPLE}-strip CACHE FILEPATH "")
find_program(ZELVANTA_WIDL ${ZELVANTA_MINGW_TRIPLE}-widl REQUIRED)

set(CMAKE_FIND_ROOT_PATH /usr/${ZELVANTA_MINGW_TRIPLE})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Against a static Qt: no runtime DLLs to carry along. Against Qt as DLLs
# (ZELVANTA_MINGW_STATIC=OFF) the program shares the MinGW runtime DLLs that Qt's use.
if(NOT DEFINED ZELVANTA_MINGW_STATIC OR ZELVANTA_MINGW_STATIC)
  set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
  set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
endif()

# Build-time tools of ours (icon_pixels, ico_pack) run under Wine, unless the Linux build that
# drives this one made their results (ZELVANTA_HOST_RESOURCES).
find_program(ZELVANTA_WINE wine)
if(ZELVANTA_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/wine-run.sh)
endif()
