; What makes an installation: its program files (listed, installed_files.nsh), its
; shortcuts and its entry in the list of installed programs (UNINSTALL_KEY,
; START_MENU_SHORTCUT and DESKTOP_SHORTCUT, defined in corvane.nsi), and how an earlier
; one in another folder is cleared away. The entry lies under SHCTX: the machine's, or the user's
; (install_scope.nsh). Included by corvane.nsi after its languages, java_check.nsh,
; installed_files.nsh and update_mode.nsh.

; An earlier installation of the same scope in another folder: what its lists name goes
; (a version in use stays, for a later setup), so that nothing of an older version stays
; behind. One in the folder installed into is updated instead (update_mode.nsh).
Function RemoveEarlierInstallation
    ReadRegStr $0 SHCTX "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $0 == ""
    ${OrIf} $0 == $INSTDIR
    ${OrIfNot} ${FileExists} "$0\uninstall.exe"
        Return
    ${EndIf}
    Delete "${START_MENU_SHORTCUT}"
    Delete "${DESKTOP_SHORTCUT}"
    StrCpy $R7 $INSTDIR
    StrCpy $INSTDIR $0
    StrCpy $ListBase $INSTDIR
    Call ReadRunningVersion
    ${If} $RunningVersion == "."
        Call ListEarlierLayout
        Push $LegacyList
        Call RemoveListedFiles
        Push "bin\corvane.exe"
        Call RemoveListedFile
        Delete "$INSTDIR\corvane.boot"
    ${Else}
        StrCpy $R8 ""
        StrCpy $R9 ""
        Push $INSTDIR
        Call RemoveVersionFolders
        Push "$INSTDIR\${INSTALLED_FILES_LIST}"
        Call RemoveListedFiles
    ${EndIf}
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    StrCpy $INSTDIR $R7
FunctionEnd

; What the uninstaller removes: every version's listed files, then the top's; the
; uninstaller itself goes last (un.RemoveUninstaller).
Function un.RemoveInstallation
    StrCpy $R8 ""
    StrCpy $R9 ""
    Push $INSTDIR
    Call un.RemoveVersionFolders
    StrCpy $ListBase $INSTDIR
    Push "$INSTDIR\${INSTALLED_FILES_LIST}"
    Call un.RemoveListedFiles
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
; cannot be deleted: a copy of it waits for it to end, then deletes it and the
; folder when nothing else is left there. The copy lies where only its own rights
; may write: for the machine in the system's temporary folder (users may create
; files there but not open an administrator's), for the user in the user's own.
; Its name is new (a GUID), and the copy fails rather than take a file that is
; already there. It waits on a handle of this process, which it inherits; as it
; ends, the system's command processor, started by it from the system folder,
; deletes it once its end closes their pipe. Every step is checked: when one
; fails, the uninstaller stays in the folder and nothing else runs.
; The installation's own uninstaller, by its name: the folder it runs from can be spelt
; in many ways (a short name, another drive mapped to it), the name NSIS gives its copy
; (Un.exe) and the hand-over copy's (a GUID) are never this one.
!define UNINSTALLER_FILE "uninstall.exe"
!define REMOVE_AFTER_OPTION "/RemoveUninstallerAfter="
!define MOVEFILE_DELAY_UNTIL_REBOOT 4
!define SYNCHRONIZE 0x00100000
!define HANDLE_FLAG_INHERIT 1
!define STARTF_USESTDHANDLES 0x100
!define CREATE_NO_WINDOW 0x08000000

; $8: the function that failed, $9: its error code.
LangString HandOverFailed ${LANG_ENGLISH} \
    "The uninstaller itself could not be removed from $INSTDIR: $8 failed with error $9."
LangString HandOverFailed ${LANG_GERMAN} \
    "Das Deinstallationsprogramm selbst konnte nicht aus $INSTDIR entfernt werden: $8 ist mit Fehler $9 fehlgeschlagen."

; Starts "<program>" <arguments> ($R2, $R3) inheriting handles, in the system folder,
; with $R4 as its standard input (0: none) and creation flags $R5. $2: nonzero when started, else $9 the error.
!macro START_INHERITING prefix
Function ${prefix}StartInheriting
    System::Alloc ${STARTUPINFO_SIZE}
    Pop $R0
    System::Call '*$R0(i ${STARTUPINFO_SIZE})'
    ${If} $R4 P<> 0
        ; dwFlags at 60, hStdInput at 80 in the 64-bit STARTUPINFOW.
        IntPtrOp $R6 $R0 + 60
        System::Call '*$R6(i ${STARTF_USESTDHANDLES})'
        IntPtrOp $R6 $R0 + 80
        System::Call '*$R6(p R4)'
    ${EndIf}
    System::Alloc ${PROCESS_INFORMATION_SIZE}
    Pop $R1
    ; In the system folder: a process keeps its working folder from being removed.
    System::Call 'kernel32::CreateProcessW(w R2, w R3, p 0, p 0, i 1, i R5, p 0, w "$SYSDIR", p R0, p R1) i.r2 ?e'
    Pop $9
    ${If} $2 <> 0
        System::Call '*$R1(p .R6, p .R7)'
        System::Call 'kernel32::CloseHandle(p R6)'
        System::Call 'kernel32::CloseHandle(p R7)'
    ${EndIf}
    System::Free $R0
    System::Free $R1
FunctionEnd
!macroend
!insertmacro START_INHERITING "un."

Function un.RemoveUninstaller
    ${IfNot} $EXEFILE == "${UNINSTALLER_FILE}"
        Delete "$INSTDIR\uninstall.exe"
        Return
    ${EndIf}
    ${If} $InstallScope == "machine"
        StrCpy $0 "$WINDIR\Temp"
    ${Else}
        StrCpy $0 "$TEMP"
    ${EndIf}
    System::Call 'ole32::CoCreateGuid(g .r1) i.r2'
    ${If} $2 <> 0
        StrCpy $8 "CoCreateGuid"
        StrCpy $9 $2
        Goto failed
    ${EndIf}
    StrCpy $1 "$0\${PRODUCT}-uninstall-$1.exe"
    System::Call 'kernel32::CopyFileW(w "$EXEPATH", w r1, i 1) i.r2 ?e'
    Pop $9
    ${If} $2 = 0
        StrCpy $8 "CopyFileW"
        Goto failed
    ${EndIf}
    System::Call 'kernel32::GetCurrentProcess() p.r4'
    System::Call 'kernel32::DuplicateHandle(p r4, p r4, p r4, *p 0 r5, i ${SYNCHRONIZE}, i 1, i 0) i.r2 ?e'
    Pop $9
    ${If} $2 = 0
        Delete $1
        StrCpy $8 "DuplicateHandle"
        Goto failed
    ${EndIf}
    StrCpy $6 ""
    ${If} $InstallScope == "machine"
        StrCpy $6 " /AllUsers"
    ${EndIf}
    StrCpy $R2 $1
    StrCpy $R3 '"$1" ${REMOVE_AFTER_OPTION}$5$6 _?=$INSTDIR'
    StrCpy $R4 0
    StrCpy $R5 0
    Call un.StartInheriting
    ; The copy holds its own handle on this process now.
    System::Call 'kernel32::CloseHandle(p r5)'
    ${If} $2 <> 0
        Return
    ${EndIf}
    Delete $1
    StrCpy $8 "CreateProcessW"
    failed:
    DetailPrint "$(HandOverFailed)"
FunctionEnd

; In that copy, before anything else: waits for the uninstaller that started it (its
; Finish page may stay open for as long as the user likes), removes it and the emptied
; folder, has itself deleted once it has ended, and ends.
Function un.RemoveUninstallerWhenAsked
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "${REMOVE_AFTER_OPTION}" $1
    ${If} ${Errors}
        Return
    ${EndIf}
    System::Call 'kernel32::WaitForSingleObject(p r1, i -1) i.r2'
    System::Call 'kernel32::CloseHandle(p r1)'
    ${If} $2 = 0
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
    ${EndIf}
    StrCpy $R8 ""
    Call un.DeleteThisCopyAtItsEnd
    SetErrorLevel 0
    Quit
FunctionEnd

; An uninstaller started without _?= has NSIS hand its work to a copy of itself in
; the user's temporary folder (~nsu<n>.tmp\Un.exe), which would stay there for good and,
; for the machine, ask for the rights as a program the user can change. In that copy:
; the installation's own uninstaller runs in place instead, with the same options, and
; the copy and its folder go once it has ended.
Function un.LeaveTemporaryCopy
    ${If} $EXEFILE == "${UNINSTALLER_FILE}"
    ${OrIfNot} ${FileExists} "$INSTDIR\uninstall.exe"
        Return
    ${EndIf}
    ${GetParameters} $0
    ExecWait '"$INSTDIR\uninstall.exe" $0 _?=$INSTDIR' $1
    StrCpy $R8 $EXEDIR
    Call un.DeleteThisCopyAtItsEnd
    SetErrorLevel $1
    Quit
FunctionEnd

; The command processor reads its input until this copy's end closes the pipe's
; other end, then deletes the copy (a few tries: the file is free a moment after the
; process has gone), and the folder $R8 when it is given. /d: no AutoRun command from
; the user's registry. Should that fail, the machine's copy still goes at the next start
; of Windows.
Function un.DeleteThisCopyAtItsEnd
    ClearErrors
    ${GetOptions} $0 "/AllUsers" $1
    ${IfNot} ${Errors}
        System::Call 'kernel32::MoveFileExW(w "$EXEPATH", p 0, i ${MOVEFILE_DELAY_UNTIL_REBOOT})'
    ${EndIf}
    System::Call 'kernel32::CreatePipe(*p 0 r3, *p 0 r4, p 0, i 0) i.r2'
    ${If} $2 = 0
        Return
    ${EndIf}
    System::Call 'kernel32::SetHandleInformation(p r3, i ${HANDLE_FLAG_INHERIT}, i ${HANDLE_FLAG_INHERIT}) i.r2'
    ${If} $2 <> 0
        StrCpy $R2 "$SYSDIR\cmd.exe"
        StrCpy $R3 '"$SYSDIR\cmd.exe" /d /q /c set /p end= & (for /l %i in (1,1,100) do if exist "$EXEPATH" del /f /q "$EXEPATH")'
        ${If} $R8 != ""
            StrCpy $R3 '$R3 & rd "$R8"'
        ${EndIf}
        StrCpy $R4 $3
        StrCpy $R5 ${CREATE_NO_WINDOW}
        Call un.StartInheriting
    ${EndIf}
    ; The writing end stays open until this process ends.
    System::Call 'kernel32::CloseHandle(p r3)'
FunctionEnd
