; What makes an installation: its program files, its shortcuts and its entry in the
; list of installed programs (UNINSTALL_KEY, START_MENU_SHORTCUT and DESKTOP_SHORTCUT,
; defined in corvane.nsi), and how an earlier one is cleared away before files are
; replaced. Included by corvane.nsi after its languages and class_archive.nsh.

; Every file the installer puts into the folder, but the uninstaller itself.
; Folders are removed only when nothing else is left in them.
!macro REMOVE_PROGRAM_FILES folder
    Delete "${folder}\bin\corvane.exe"
    RMDir "${folder}\bin"
    !insertmacro REMOVE_APPLICATION_JARS "${folder}"
    RMDir "${folder}\lib"
    RMDir /r "${folder}\jre"
    Delete "${folder}\corvane.boot"
    !insertmacro REMOVE_CLASS_ARCHIVE "${folder}"
    !insertmacro REMOVE_SPLASH "${folder}"
!macroend

; An earlier installation's program files go first, wherever it was, so that
; nothing of an older version (a runtime it bundled) stays behind.
Function RemoveEarlierInstallation
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 != ""
    ${AndIf} ${FileExists} "$0\uninstall.exe"
        !insertmacro REMOVE_PROGRAM_FILES $0
        Delete "${START_MENU_SHORTCUT}"
        Delete "${DESKTOP_SHORTCUT}"
        ${If} $0 != $INSTDIR
            Delete "$0\uninstall.exe"
            RMDir "$0"
        ${EndIf}
    ${EndIf}
FunctionEnd

Function RegisterInstalledProgram
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "URLInfoAbout" "${PRODUCT_URL}"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\bin\corvane.exe,0"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
FunctionEnd
