# The Windows programs, cross-built with mingw-w64 as part of this (Linux) build, so that the
# tests under Wine run what is built already and their time limits measure tests, not compilers:
# - windows-app/: 64-bit, against the static Qt of ../shared/qt6-mingw64 (or ZELVANTA_QT_WINDOWS),
#   with the Qt Test suites, the fake library and its 64-bit installer, for the tests;
# - windows-i686/: 32-bit against Qt as DLLs (../shared/qt6-windows), and its installer: the
#   program that ships, built and checked here but not run (this machine runs no 32-bit code).
# Without a Qt for Windows, windows-app/ holds the COM backend and its test alone.
# ZELVANTA_WINDOWS_BUILDS=OFF (scripts/test with ZELVANTA_WINDOWS_TESTS=0) leaves all of it out.

find_program(ZELVANTA_MINGW64_CXX x86_64-w64-mingw32-g++-posix)
set(zelvanta_windows_default OFF)
if(ZELVANTA_MINGW64_CXX AND NOT "$ENV{ZELVANTA_WINDOWS_TESTS}" STREQUAL "0")
  set(zelvanta_windows_default ON)
endif()
option(ZELVANTA_WINDOWS_BUILDS "Cross-build the Windows programs and installers" ${zelvanta_windows_default})
if(NOT ZELVANTA_WINDOWS_BUILDS)
  return()
endif()

include(ExternalProject)
set(ZELVANTA_SHARED_DIR ${PROJECT_SOURCE_DIR}/../shared CACHE PATH
  "Where the Qt for Windows archives are (qt6-mingw64/, qt6-windows/)")
set(ZELVANTA_QT_WINDOWS "$ENV{ZELVANTA_QT_WINDOWS}" CACHE PATH
  "A Qt for 64-bit Windows built for mingw-w64, instead of the static archive")

# zelvanta_qt_archive(NAME ARCHIVE): unpacks the archive into the build folder (it holds the
# folder NAME/) at build time, again when the archive changes; NAME_unpacked is the target.
function(zelvanta_qt_archive name archive)
  set(stamp ${CMAKE_BINARY_DIR}/${name}/.unpacked)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${CMAKE_BINARY_DIR}/${name}
    COMMAND ${CMAKE_COMMAND} -E tar xf ${archive}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${archive}
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}
    COMMENT "Unpacking ${name}")
  add_custom_target(${name}_unpacked DEPENDS ${stamp})
endfunction()

set(zelvanta_common_args
  -DCMAKE_BUILD_TYPE=Release
  -DZELVANTA_BUILD_BENCH=OFF
  -DZELVANTA_HOST_RESOURCES=${CMAKE_BINARY_DIR}/resources)
# The Linux package's install runs with DESTDIR set (CPack); these steps must not inherit it, or
# what they lay out lands in the Debian package instead of their own folders.
set(no_destdir ${CMAKE_COMMAND} -E env --unset=DESTDIR)
# Their own parallel build: the make that runs this one does not hand its job slots down.
cmake_host_system_information(RESULT zelvanta_cores QUERY NUMBER_OF_LOGICAL_CORES)
set(zelvanta_windows_build ${CMAKE_COMMAND} --build <BINARY_DIR> -j ${zelvanta_cores})
foreach(lang C CXX)
  if(DEFINED ENV{CMAKE_${lang}_COMPILER_LAUNCHER})
    list(APPEND zelvanta_common_args
      -DCMAKE_${lang}_COMPILER_LAUNCHER=$ENV{CMAKE_${lang}_COMPILER_LAUNCHER})
  endif()
endforeach()

# The 64-bit build for the tests.
set(qt64_archive ${ZELVANTA_SHARED_DIR}/qt6-mingw64/qt6-mingw64.tar.xz)
set(win64_deps host_resources)
if(ZELVANTA_QT_WINDOWS)
  set(qt64 ${ZELVANTA_QT_WINDOWS})
elseif(EXISTS ${qt64_archive})
  zelvanta_qt_archive(qt6-mingw64 ${qt64_archive})
  list(APPEND win64_deps qt6-mingw64_unpacked)
  set(qt64 ${CMAKE_BINARY_DIR}/qt6-mingw64)
else()
  message(STATUS "No Qt for Windows (${qt64_archive}, ZELVANTA_QT_WINDOWS): the Windows build "
                 "holds the COM backend and its test only")
endif()
if(qt64)
  set(win64_toolchain
    -DCMAKE_TOOLCHAIN_FILE=${qt64}/lib/cmake/Qt6/qt.toolchain.cmake
    -DQT_CHAINLOAD_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64.cmake)
  # The installer, and a second one of a lower version for the test of an installation over an
  # older one.
  math(EXPR older_minor "${PROJECT_VERSION_MINOR} - 1")
  set(win64_package
    ${no_destdir} ${CMAKE_COMMAND} --build <BINARY_DIR> --target package
    COMMAND ${no_destdir} ${CMAKE_CPACK_COMMAND} -G NSIS --config <BINARY_DIR>/CPackConfig.cmake
      -B <BINARY_DIR>/older -D CPACK_PACKAGE_VERSION=${PROJECT_VERSION_MAJOR}.${older_minor}.0
      -D CPACK_PACKAGE_FILE_NAME=Zelvanta-older-setup)
else()
  set(win64_toolchain -DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64.cmake)
  set(win64_package "")
endif()
ExternalProject_Add(windows_app
  SOURCE_DIR ${PROJECT_SOURCE_DIR}
  BINARY_DIR ${CMAKE_BINARY_DIR}/windows-app
  PREFIX ${CMAKE_BINARY_DIR}/windows-app-steps
  CMAKE_ARGS ${win64_toolchain} ${zelvanta_common_args}
  BUILD_COMMAND ${zelvanta_windows_build}
  BUILD_ALWAYS ON
  INSTALL_COMMAND "${win64_package}"
  DEPENDS ${win64_deps})

# The 32-bit program that ships, and its installer.
set(qt32_archive ${ZELVANTA_SHARED_DIR}/qt6-windows/qt6-windows-i686.tar.xz)
find_program(ZELVANTA_MINGW32_CXX i686-w64-mingw32-g++-posix)
if(EXISTS ${qt32_archive} AND ZELVANTA_MINGW32_CXX)
  zelvanta_qt_archive(qt6-windows-i686 ${qt32_archive})
  ExternalProject_Add(windows_i686
    SOURCE_DIR ${PROJECT_SOURCE_DIR}
    BINARY_DIR ${CMAKE_BINARY_DIR}/windows-i686
    PREFIX ${CMAKE_BINARY_DIR}/windows-i686-steps
    CMAKE_ARGS
      -DCMAKE_TOOLCHAIN_FILE=${CMAKE_BINARY_DIR}/qt6-windows-i686/lib/cmake/Qt6/qt.toolchain.cmake
      -DQT_CHAINLOAD_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/mingw-w64.cmake
      -DZELVANTA_MINGW_ARCH=i686 -DZELVANTA_MINGW_STATIC=OFF -DZELVANTA_BUILD_TESTS=OFF
      ${zelvanta_common_args}
    BUILD_COMMAND ${zelvanta_windows_build}
    BUILD_ALWAYS ON
    # What the installer lays out, in stage/, for the check of its DLLs.
    INSTALL_COMMAND ${CMAKE_COMMAND} -E rm -rf <BINARY_DIR>/stage
      COMMAND ${no_destdir} ${CMAKE_COMMAND} --install <BINARY_DIR> --prefix <BINARY_DIR>/stage --strip
      COMMAND ${no_destdir} ${CMAKE_COMMAND} --build <BINARY_DIR> --target package
    DEPENDS host_resources qt6-windows-i686_unpacked)
else()
  message(STATUS "No 32-bit Windows build: ${qt32_archive} or i686-w64-mingw32-g++-posix is missing")
endif()
