; What makes an installation: its program files, its shortcuts and its entry in the
; list of installed programs (UNINSTALL_KEY, START_MENU_SHORTCUT and DESKTOP_SHORTCUT,
; defined in corvane.nsi), and how an earlier one is cleared away before files are
; replaced. The entry lies under SHCTX: the machine's, or the user's
; (install_scope.nsh). Included by corvane.nsi after its languages, class_archive.nsh
; and java_check.nsh.

; Every file the installer puts into the folder, but the uninstaller itself.
; Folders are removed only when nothing else is left in them.
!macro REMOVE_PROGRAM_FILES folder
    Delete "${folder}\bin\corvane.exe"
    RMDir "${folder}\bin"
    !insertmacro REMOVE_APPLICATION_FILES "${folder}\lib"
    RMDir /r "${folder}\jre"
    Delete "${folder}\corvane.boot"
    Delete "${folder}\${SETUP_LOG}"
    !insertmacro REMOVE_CLASS_ARCHIVE "${folder}"
    !insertmacro REMOVE_SPLASH "${folder}"
!macroend

; An earlier installation of the same scope: its program files go first, wherever it
; was, so that nothing of an older version (a runtime it bundled) stays behind.
Function RemoveEarlierInstallation
    ReadRegStr $0 SHCTX "${UNINSTALL_KEY}" "InstallLocation"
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
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "URLInfoAbout" "${PRODUCT_URL}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\bin\corvane.exe,0"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    ; With _?= the uninstaller runs where it lies, and its exit code is its own (4
    ; while the application runs). Without, it hands over to a copy of itself in the
    ; temporary folder and ends at once with 0, whatever that copy then does.
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe" _?=$INSTDIR'
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S _?=$INSTDIR'
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" $0
FunctionEnd

; An uninstaller started with _?= runs from the folder, and a running program's file
; cannot be deleted: a copy of it in the temporary folder waits for it to end, then
; deletes it and the folder when nothing else is left there. The copy itself stays in
; the temporary folder; for the machine it is deleted at the next start of Windows,
; which is recorded in the machine's registry, so not for the user. The hand-over copy
; (started without _?=) deletes the uninstaller in the folder, which has ended.
!define REMOVE_AFTER_OPTION "/RemoveUninstallerAfter="
!define MOVEFILE_DELAY_UNTIL_REBOOT 4
!define SYNCHRONIZE 0x00100000

Function un.RemoveUninstaller
    ${If} $EXEDIR != $INSTDIR
        Delete "$INSTDIR\uninstall.exe"
        Return
    ${EndIf}
    System::Call 'kernel32::GetCurrentProcessId() i.r0'
    StrCpy $1 "$TEMP\${PRODUCT}-uninstall-$0.exe"
    CopyFiles /SILENT "$EXEPATH" $1
    StrCpy $2 ""
    ${If} $InstallScope == "machine"
        StrCpy $2 " /AllUsers"
    ${EndIf}
    Exec '"$1" ${REMOVE_AFTER_OPTION}$0$2 _?=$INSTDIR'
FunctionEnd

; In that copy, before anything else: waits for the uninstaller that started it (its
; Finish page may stay open for as long as the user likes), removes it and the emptied
; folder, and ends.
Function un.RemoveUninstallerWhenAsked
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "${REMOVE_AFTER_OPTION}" $1
    ${If} ${Errors}
        Return
    ${EndIf}
    System::Call 'kernel32::OpenProcess(i ${SYNCHRONIZE}, i 0, i r1) p.r2'
    ${If} $2 P<> 0
        System::Call 'kernel32::WaitForSingleObject(p r2, i -1)'
        System::Call 'kernel32::CloseHandle(p r2)'
    ${EndIf}
    ; An uninstaller that started itself again with administrator rights ends a
    ; moment after the one it started: the file is free once both have ended.
    StrCpy $3 0
    ${Do}
        Delete "$INSTDIR\uninstall.exe"
        ${IfNot} ${FileExists} "$INSTDIR\uninstall.exe"
        ${OrIf} $3 >= 100
            ${Break}
        ${EndIf}
        Sleep 100
        IntOp $3 $3 + 1
    ${Loop}
    RMDir "$INSTDIR"
    ClearErrors
    ${GetOptions} $0 "/AllUsers" $1
    ${IfNot} ${Errors}
        System::Call 'kernel32::MoveFileExW(w "$EXEPATH", p 0, i ${MOVEFILE_DELAY_UNTIL_REBOOT})'
    ${EndIf}
    SetErrorLevel 0
    Quit
FunctionEnd
