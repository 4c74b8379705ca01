; The check that the application is not running, shared by the installer and the
; uninstaller. Included by corvane.nsi after its languages and install_scope.nsh.
;
; What counts is what this installation's files and this user's session show:
; the installation's launcher is in use (Windows keeps a running program's file
; from being opened for writing), or a launcher of the product runs in this
; session (its session mutex, launcher/instance_guard.h). Another user's own
; per-user copy uses none of these files, and the user's scope does not look
; further. The machine's installation is used by every user: its check also asks
; the launcher's machine-wide mutex, which exists while the application runs for
; any user. That name is one anybody may create first; an object under it that
; this user cannot open, or that is no mutex, is not taken for a running
; application but said for what it is.

!define APPLICATION_MUTEX "Global\{${INSTANCE_GUID}}"
!define SESSION_MUTEX "Local\{${INSTANCE_GUID}}-session"
!define ERROR_ACCESS_DENIED 5
!define ERROR_INVALID_HANDLE 6
!define /ifndef ERROR_SHARING_VIOLATION 32
!define SYNCHRONIZE_ACCESS 0x00100000
!define GENERIC_WRITE 0x40000000
!define OPEN_EXISTING 3
!define INVALID_HANDLE -1

LangString ApplicationRunning ${LANG_ENGLISH} \
    "${PRODUCT} is running, for you or for another user of this computer. Its files cannot be changed while it runs.$\r$\n$\r$\nClose every ${PRODUCT} window, then press Retry. If another user runs it, that user has to close it or sign out first."
LangString ApplicationRunning ${LANG_GERMAN} \
    "${PRODUCT} läuft, für Sie oder für einen anderen Benutzer dieses Computers. Seine Dateien können nicht geändert werden, solange es läuft.$\r$\n$\r$\nSchließen Sie alle Fenster von ${PRODUCT} und klicken Sie dann auf Wiederholen. Läuft es für einen anderen Benutzer, muss dieser es zuerst schließen oder sich abmelden."
LangString ApplicationRunningForYou ${LANG_ENGLISH} \
    "${PRODUCT} is running. Its files cannot be changed while it runs.$\r$\n$\r$\nClose every ${PRODUCT} window, then press Retry."
LangString ApplicationRunningForYou ${LANG_GERMAN} \
    "${PRODUCT} läuft. Seine Dateien können nicht geändert werden, solange es läuft.$\r$\n$\r$\nSchließen Sie alle Fenster von ${PRODUCT} und klicken Sie dann auf Wiederholen."
LangString ApplicationNameTaken ${LANG_ENGLISH} \
    "Another program holds the name by which ${PRODUCT} tells that it runs ($\"${APPLICATION_MUTEX}$\"), as an object that is not ${PRODUCT}'s or that you may not open. Whether ${PRODUCT} runs for another user cannot be told, so nothing is changed.$\r$\n$\r$\nAn administrator can find the program that holds it; once it has ended, press Retry."
LangString ApplicationNameTaken ${LANG_GERMAN} \
    "Ein anderes Programm hält den Namen, an dem ${PRODUCT} erkennt, dass es läuft ($\"${APPLICATION_MUTEX}$\"), als ein Objekt, das nicht zu ${PRODUCT} gehört oder das Sie nicht öffnen dürfen. Ob ${PRODUCT} für einen anderen Benutzer läuft, lässt sich nicht sagen; daher wird nichts geändert.$\r$\n$\r$\nEin Administrator kann das Programm finden, das ihn hält; sobald es beendet ist, klicken Sie auf Wiederholen."

!macro REFUSE_WHILE_APPLICATION_RUNS prefix
; Into $0: "running", "taken" (the machine-wide name is held by something that is
; not a launcher this user can see) or "".
Function ${prefix}ApplicationState
    Push $1
    StrCpy $0 ""
    ${If} ${FileExists} "$INSTDIR\bin\corvane.exe"
        System::Call 'kernel32::CreateFileW(w "$INSTDIR\bin\corvane.exe", i ${GENERIC_WRITE}, i 0, p 0, i ${OPEN_EXISTING}, i 0, p 0) p.r0 ?e'
        Pop $1
        ${If} $0 P<> ${INVALID_HANDLE}
            System::Call 'kernel32::CloseHandle(p r0)'
            StrCpy $0 ""
        ${ElseIf} $1 = ${ERROR_SHARING_VIOLATION}
            StrCpy $0 "running"
            Goto done
        ${Else}
            StrCpy $0 ""
        ${EndIf}
    ${EndIf}
    ; A mutex that keeps this user out in this user's own session is a launcher of
    ; this user's that once ran elevated.
    System::Call 'kernel32::OpenMutexW(i ${SYNCHRONIZE_ACCESS}, i 0, w "${SESSION_MUTEX}") p.r0 ?e'
    Pop $1
    ${If} $0 P<> 0
        System::Call 'kernel32::CloseHandle(p r0)'
    ${EndIf}
    ${If} $0 P<> 0
    ${OrIf} $1 = ${ERROR_ACCESS_DENIED}
        StrCpy $0 "running"
        Goto done
    ${EndIf}
    StrCpy $0 ""
    ${If} $InstallScope == "machine"
        System::Call 'kernel32::OpenMutexW(i ${SYNCHRONIZE_ACCESS}, i 0, w "${APPLICATION_MUTEX}") p.r0 ?e'
        Pop $1
        ${If} $0 P<> 0
            System::Call 'kernel32::CloseHandle(p r0)'
            StrCpy $0 "running"
        ${ElseIf} $1 = ${ERROR_ACCESS_DENIED}
        ${OrIf} $1 = ${ERROR_INVALID_HANDLE}
            StrCpy $0 "taken"
        ${Else}
            StrCpy $0 ""
        ${EndIf}
    ${EndIf}
    done:
    Pop $1
FunctionEnd

; While the application runs its files are in use and cannot be replaced or
; removed: the user is asked to close it. Silently, or when the user cancels,
; the program ends with EXIT_APPLICATION_RUNNING (EXIT_NAME_TAKEN for a name held
; by something else) before it changes anything.
Function ${prefix}RefuseWhileApplicationRuns
    Push $0
    check:
    Call ${prefix}ApplicationState
    ${If} $0 == "running"
        ${If} $InstallScope == "machine"
            MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(ApplicationRunning)" /SD IDCANCEL IDRETRY check
        ${Else}
            MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(ApplicationRunningForYou)" /SD IDCANCEL IDRETRY check
        ${EndIf}
        SetErrorLevel ${EXIT_APPLICATION_RUNNING}
        Quit
    ${ElseIf} $0 == "taken"
        MessageBox MB_RETRYCANCEL|MB_ICONSTOP "$(ApplicationNameTaken)" /SD IDCANCEL IDRETRY check
        SetErrorLevel ${EXIT_NAME_TAKEN}
        Quit
    ${EndIf}
    Pop $0
FunctionEnd
!macroend
!insertmacro REFUSE_WHILE_APPLICATION_RUNS ""
!insertmacro REFUSE_WHILE_APPLICATION_RUNS "un."
