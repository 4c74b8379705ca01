; The check that the application is not running, shared by the installer and the
; uninstaller. Included by corvane.nsi after its languages.

; The launcher's machine-wide single-instance mutex (launcher/instance_guard.h): it
; exists while the application runs.
!define APPLICATION_MUTEX "Global\{6F1D2A94-3C7B-4E58-A0D2-9B4C71E3F5A8}"

LangString ApplicationRunning ${LANG_ENGLISH} \
    "${PRODUCT} is running. Its files cannot be changed while it runs.$\r$\n$\r$\nClose every ${PRODUCT} window, then press Retry."
LangString ApplicationRunning ${LANG_GERMAN} \
    "${PRODUCT} läuft. Seine Dateien können nicht geändert werden, solange es läuft.$\r$\n$\r$\nSchließen Sie alle Fenster von ${PRODUCT} und klicken Sie dann auf Wiederholen."

; While the application runs its files are in use and cannot be replaced or
; removed: the user is asked to close it. Silently, or when the user cancels,
; the program ends with EXIT_APPLICATION_RUNNING before it changes anything.
!macro REFUSE_WHILE_APPLICATION_RUNS prefix
Function ${prefix}RefuseWhileApplicationRuns
    Push $0
    check:
    ; SYNCHRONIZE is the least access that opens it; opening only tells it exists.
    System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "${APPLICATION_MUTEX}") p.r0'
    ${If} $0 P<> 0
        System::Call 'kernel32::CloseHandle(p r0)'
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "$(ApplicationRunning)" \
            /SD IDCANCEL IDRETRY check
        SetErrorLevel ${EXIT_APPLICATION_RUNNING}
        Quit
    ${EndIf}
    Pop $0
FunctionEnd
!macroend
!insertmacro REFUSE_WHILE_APPLICATION_RUNS ""
!insertmacro REFUSE_WHILE_APPLICATION_RUNS "un."
