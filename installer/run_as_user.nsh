; "Run ${PRODUCT}" on the Finish page. Included by corvane.nsi after its languages.

; $8: the function that failed, $9: its error code.
LangString RunFailed ${LANG_ENGLISH} \
    "${PRODUCT} could not be started: $8 failed with error $9.$\r$\n$\r$\nPlease start it from the Start menu."
LangString RunFailed ${LANG_GERMAN} \
    "${PRODUCT} konnte nicht gestartet werden: $8 ist mit Fehler $9 fehlgeschlagen.$\r$\n$\r$\nBitte starten Sie es über das Startmenü."

; The application never keeps the setup's administrator rights, in either scope: a
; setup that holds them (the machine's always, the user's when started with "Run as
; administrator") starts it with the rights of the desktop shell's process, the
; user signed in, without elevation (the shell's token, duplicated, through the
; secondary logon service). A setup without them starts it itself: it has the
; user's own rights, and a standard user may not start a program with another
; token (CreateProcessWithTokenW fails with 1314). Without a desktop shell there is
; no one else's rights to take: the user is asked to start it from the Start menu.
LangString RunWithoutShell ${LANG_ENGLISH} \
    "${PRODUCT} was not started: this setup runs with administrator rights, and without the desktop shell it cannot start ${PRODUCT} with your own.$\r$\n$\r$\nPlease start it from the Start menu."
LangString RunWithoutShell ${LANG_GERMAN} \
    "${PRODUCT} wurde nicht gestartet: Dieses Setup läuft mit Administratorrechten und kann ${PRODUCT} ohne die Desktop-Shell nicht mit Ihren eigenen Rechten starten.$\r$\n$\r$\nBitte starten Sie es über das Startmenü."

!define TOKEN_ELEVATION_CLASS 20
!define PROCESS_QUERY_INFORMATION 0x0400
!define TOKEN_DUPLICATE 0x0002
; TOKEN_QUERY, TOKEN_DUPLICATE, TOKEN_ASSIGN_PRIMARY, TOKEN_ADJUST_DEFAULT, TOKEN_ADJUST_SESSIONID
!define PRIMARY_TOKEN_ACCESS 0x018B
!define SECURITY_IMPERSONATION 2
!define TOKEN_PRIMARY 1

; Into $0: 1 when this process holds administrator rights (its token is elevated).
Function SetupIsElevated
!ifdef STANDARD_USER_STAND_IN
    StrCpy $0 $Elevated
!else
    StrCpy $0 1
    System::Call 'kernel32::GetCurrentProcess() p.r1'
    System::Call 'advapi32::OpenProcessToken(p r1, i ${TOKEN_QUERY}, *p 0 r1) i.r2'
    ${If} $2 <> 0
        System::Call 'advapi32::GetTokenInformation(p r1, i ${TOKEN_ELEVATION_CLASS}, *i 0 r3, i 4, *i 0 r4) i.r2'
        System::Call 'kernel32::CloseHandle(p r1)'
        ; Unknown counts as elevated: the shell's token is the safe way then.
        ${If} $2 <> 0
        ${AndIf} $3 = 0
            StrCpy $0 0
        ${EndIf}
    ${EndIf}
!endif
FunctionEnd

Function RunApplicationAsUser
    SetOutPath "$INSTDIR"
    Call SetupIsElevated
    ${If} $0 != 1
        Exec '"$INSTDIR\bin\corvane.exe"'
        Return
    ${EndIf}
    System::Call 'user32::GetShellWindow() p.r0'
    ${If} $0 P= 0
        MessageBox MB_OK|MB_ICONINFORMATION "$(RunWithoutShell)" /SD IDOK
        Return
    ${EndIf}
    System::Call 'user32::GetWindowThreadProcessId(p r0, *i 0 r1)'
    System::Call 'kernel32::OpenProcess(i ${PROCESS_QUERY_INFORMATION}, i 0, i r1) p.r2 ?e'
    Pop $9
    ${If} $2 P= 0
        StrCpy $8 "OpenProcess"
        Goto failed
    ${EndIf}
    System::Call 'advapi32::OpenProcessToken(p r2, i ${TOKEN_DUPLICATE}, *p 0 r3) i.r4 ?e'
    Pop $9
    System::Call 'kernel32::CloseHandle(p r2)'
    ${If} $4 = 0
        StrCpy $8 "OpenProcessToken"
        Goto failed
    ${EndIf}
    System::Call 'advapi32::DuplicateTokenEx(p r3, i ${PRIMARY_TOKEN_ACCESS}, p 0, i ${SECURITY_IMPERSONATION}, i ${TOKEN_PRIMARY}, *p 0 r5) i.r4 ?e'
    Pop $9
    System::Call 'kernel32::CloseHandle(p r3)'
    ${If} $4 = 0
        StrCpy $8 "DuplicateTokenEx"
        Goto failed
    ${EndIf}
    System::Alloc ${STARTUPINFO_SIZE}
    Pop $6
    System::Call '*$6(i ${STARTUPINFO_SIZE})'
    System::Alloc ${PROCESS_INFORMATION_SIZE}
    Pop $7
    StrCpy $R0 '"$INSTDIR\bin\corvane.exe"'
    System::Call 'advapi32::CreateProcessWithTokenW(p r5, i 0, w "$INSTDIR\bin\corvane.exe", w r10, i 0, p 0, w "$INSTDIR", p r6, p r7) i.r4 ?e'
    Pop $9
    System::Call 'kernel32::CloseHandle(p r5)'
    ${If} $4 <> 0
        System::Call '*$7(p .r0, p .r1)'
        System::Call 'kernel32::CloseHandle(p r0)'
        System::Call 'kernel32::CloseHandle(p r1)'
    ${EndIf}
    System::Free $6
    System::Free $7
    ${If} $4 <> 0
        Return
    ${EndIf}
    StrCpy $8 "CreateProcessWithTokenW"
    failed:
    MessageBox MB_OK|MB_ICONEXCLAMATION "$(RunFailed)" /SD IDOK
FunctionEnd
