# The Windows installer, made from the install rules by CPack's NSIS generator:
# cmake --build <windows build> --target package gives Zelvanta-<version>-setup.exe. The same
# script makes the 32-bit installer that ships and the 64-bit one the tests run under Wine.

# Against Qt as DLLs (the program that ships), Qt's DLLs, the MinGW runtime they share with the
# program, the platform plugin and the style go beside zelvanta.exe, where Qt looks for them. A
# static Qt is inside the program already.
get_target_property(zelvanta_qt_type Qt6::Core TYPE)
if(zelvanta_qt_type STREQUAL "SHARED_LIBRARY")
  foreach(module Core Gui Widgets)
    install(FILES $<TARGET_FILE:Qt6::${module}> DESTINATION .)
  endforeach()
  install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> DESTINATION platforms)
  install(FILES $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin> DESTINATION styles)
  file(GLOB zelvanta_mingw_runtime ${QT6_INSTALL_PREFIX}/${QT6_INSTALL_BINS}/lib*.dll)
  install(FILES ${zelvanta_mingw_runtime} DESTINATION .)
  # They come with their debugging information, most of their size; a stripped install (the
  # installer's) leaves it out, as it does for the program.
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      file(GLOB_RECURSE dlls \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/*.dll\")
      foreach(dll IN LISTS dlls)
        execute_process(COMMAND \"${CMAKE_STRIP}\" --strip-unneeded \"\${dll}\" COMMAND_ERROR_IS_FATAL ANY)
      endforeach()
    endif()")
endif()

if(CMAKE_SIZEOF_VOID_P EQUAL 8)
  # Runs only on 64-bit Windows, and is the only kind this machine's Wine runs.
  set(zelvanta_nsis_target amd64-unicode)
  set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
else()
  set(zelvanta_nsis_target x86-unicode)
  set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES")
endif()

if(ZELVANTA_HOST_RESOURCES)
  set(zelvanta_ico ${ZELVANTA_HOST_RESOURCES}/zelvanta.ico)
else()
  set(zelvanta_ico ${PROJECT_BINARY_DIR}/resources/zelvanta.ico)
endif()

set(CPACK_GENERATOR NSIS)
set(CPACK_PACKAGE_NAME Zelvanta)
set(CPACK_PACKAGE_VENDOR "The Zelvanta developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Choose what the next HotSync does with each conduit")
set(CPACK_PACKAGE_FILE_NAME "Zelvanta-${PROJECT_VERSION}-setup")
# One folder and one uninstall entry for every version, so a newer one installs over an older.
set(CPACK_PACKAGE_INSTALL_DIRECTORY Zelvanta)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Zelvanta)
set(CPACK_NSIS_PACKAGE_NAME Zelvanta)
set(CPACK_NSIS_DISPLAY_NAME Zelvanta)
set(CPACK_NSIS_INSTALLED_ICON_NAME zelvanta.exe)
set(CPACK_NSIS_MUI_ICON ${zelvanta_ico})
set(CPACK_NSIS_MUI_UNIICON ${zelvanta_ico})
set(CPACK_NSIS_URL_INFO_ABOUT "${ZELVANTA_HOME_PAGE}")
set(CPACK_NSIS_CONTACT "${ZELVANTA_FEEDBACK_ADDRESS}")
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
set(CPACK_NSIS_IGNORE_LICENSE_PAGE ON)
# The Start-menu shortcut "Zelvanta", to the program in the installation folder.
set(CPACK_PACKAGE_EXECUTABLES zelvanta Zelvanta)
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
set(CPACK_STRIP_FILES ON)

# NSIS script text, in brackets so that CMake leaves NSIS's own ${...} alone.
string(CONCAT CPACK_NSIS_DEFINES "  Target ${zelvanta_nsis_target}\n" [=[
  !include FileFunc.nsh
  !include LogicLib.nsh
  !define ZELVANTA_RUN_KEY "Software\Microsoft\Windows\CurrentVersion\Run"
  !define ZELVANTA_APPROVED_KEY "Software\Microsoft\Windows\CurrentVersion\Explorer\StartupApproved\Run"
  !define ZELVANTA_UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Zelvanta"

  ; Offered on the last page; a silent install takes it from /AUTOSTART. The value is the one
  ; Zelvanta's own menu item writes.
  !define MUI_FINISHPAGE_SHOWREADME
  !define MUI_FINISHPAGE_SHOWREADME_TEXT "Start with Windows"
  !define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
  !define MUI_FINISHPAGE_SHOWREADME_FUNCTION ZelvantaStartWithWindows
  Function ZelvantaStartWithWindows
    WriteRegStr HKCU "${ZELVANTA_RUN_KEY}" "Zelvanta" '"$INSTDIR\zelvanta.exe"'
    DeleteRegValue HKCU "${ZELVANTA_APPROVED_KEY}" "Zelvanta"
  FunctionEnd

  ; A running Zelvanta holds its files open: it is asked first (a silent run goes ahead), then
  ; ended the way its Exit ends it, through its message-only window, titled "Zelvanta".
  !macro ZELVANTA_END_RUNNING UN
  Function ${UN}ZelvantaEndRunning
    FindWindow $0 "" "Zelvanta" -3
    ${If} $0 == 0
      Return
    ${EndIf}
    MessageBox MB_OKCANCEL|MB_ICONINFORMATION \
      "Zelvanta is running. It is ended now, so that its files can be replaced." \
      /SD IDOK IDOK +2
    Abort
    SendMessage $0 ${WM_CLOSE} 0 0 /TIMEOUT=5000
    StrCpy $1 0
    wait:
      Sleep 250
      IntOp $1 $1 + 1
      FindWindow $0 "" "Zelvanta" -3
      ${If} $0 != 0
      ${AndIf} $1 < 40
        Goto wait
      ${EndIf}
    ${If} $0 != 0
      MessageBox MB_OK|MB_ICONSTOP "Zelvanta did not end. Exit it from its menu in the notification area and run this again." /SD IDOK
      Abort
    ${EndIf}
    ; The process lets go of its files a moment after its window.
    Sleep 1000
  FunctionEnd
  !macroend
  !insertmacro ZELVANTA_END_RUNNING ""
  !insertmacro ZELVANTA_END_RUNNING "un."
]=])

set(CPACK_NSIS_EXTRA_PREINSTALL_COMMANDS [=[
  Call ZelvantaEndRunning
]=])

set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS [=[
  ${GetParameters} $R0
  ClearErrors
  ${GetOptions} $R0 "/AUTOSTART" $R1
  ${IfNot} ${Errors}
    Call ZelvantaStartWithWindows
  ${EndIf}
  ; The size Apps & Features shows, in KiB.
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD SHCTX "${ZELVANTA_UNINSTALL_KEY}" "EstimatedSize" "$0"
]=])

# The HotSync configuration is the HotSync software's and stays.
set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS [=[
  Call un.ZelvantaEndRunning
  DeleteRegValue HKCU "${ZELVANTA_RUN_KEY}" "Zelvanta"
  DeleteRegValue HKCU "${ZELVANTA_APPROVED_KEY}" "Zelvanta"
]=])

# The NSIS text goes into CPackConfig.cmake as it stands, backslashes and ${...} included.
set(CPACK_VERBATIM_VARIABLES ON)
include(CPack)
