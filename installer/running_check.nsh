; The check that the application is not running, shared by the installer and the
; uninstaller. Included by corvane.nsi after its languages.

; The launcher's machine-wide mutex (launcher/instance_guard.h), named after the
; product's instance GUID: it exists while the application runs for any user of
; the computer.
!define APPLICATION_MUTEX "Global\{${INSTANCE_GUID}}"
!define ERROR_ACCESS_DENIED 5

LangString ApplicationRunning ${LANG_ENGLISH} \
    "${PRODUCT} is running, for you or for another user of this computer. Its files cannot be changed while it runs.$\r$\n$\r$\nClose every ${PRODUCT} window, then press Retry. If another user runs it, that user has to close it or sign out first."
LangString ApplicationRunning ${LANG_GERMAN} \
    "${PRODUCT} läuft, für Sie oder für einen anderen Benutzer dieses Computers. Seine Dateien können nicht geändert werden, solange es läuft.$\r$\n$\r$\nSchließen Sie alle Fenster von ${PRODUCT} und klicken Sie dann auf Wiederholen. Läuft es für einen anderen Benutzer, muss dieser es zuerst schließen oder sich abmelden."

; While the application runs its files are in use and cannot be replaced or
; removed: the user is asked to close it. Silently, or when the user cancels,
; the program ends with EXIT_APPLICATION_RUNNING before it changes anything.
!macro REFUSE_WHILE_APPLICATION_RUNS prefix
Function ${prefix}RefuseWhileApplicationRuns
    Push $0
    Push $1
    check:
    ; SYNCHRONIZE is the least access that opens it; opening only tells it exists.
    System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "${APPLICATION_MUTEX}") p.r0 ?e'
    Pop $1
    ${If} $0 P<> 0
        System::Call 'kernel32::CloseHandle(p r0)'
    ${EndIf}
    ; A mutex that keeps this user out (an older launcher's, of another user)
    ; exists all the same.
    ${If} $0 P<> 0
    ${OrIf} $1 = ${ERROR_ACCESS_DENIED}
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(ApplicationRunning)" \
            /SD IDCANCEL IDRETRY check
        SetErrorLevel ${EXIT_APPLICATION_RUNNING}
        Quit
    ${EndIf}
    Pop $1
    Pop $0
FunctionEnd
!macroend
!insertmacro REFUSE_WHILE_APPLICATION_RUNS ""
!insertmacro REFUSE_WHILE_APPLICATION_RUNS "un."
