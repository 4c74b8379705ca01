; Whom the installation is for: anyone who uses this computer (the machine: Program
; Files, HKEY_LOCAL_MACHINE, all users' Start menu; administrator rights) or only the
; user who runs the setup (%LOCALAPPDATA%\Programs, HKEY_CURRENT_USER, the user's Start
; menu; no rights needed). The registry lines of the other includes write through
; SHCTX, the root that the shell context chosen here selects.
;
; The setup's manifest asks for no rights: only the machine's installation needs them,
; and the setup then starts itself again with them (the elevation prompt), waits, and
; ends with that run's exit code. The uninstaller does the same for a machine-wide
; installation.
;
; Silent: /CurrentUser or /AllUsers; /S alone is the machine's installation. With pages
; the scope page offers both, the machine preselected for administrators. Included by
; corvane.nsi after its languages and folder_rules.nsh; an earlier installation is found
; by corvane.nsi's UNINSTALL_KEY under the scope's root.

!include nsDialogs.nsh
!include WinMessages.nsh

!define USER_PROGRAMS_FOLDER "$LOCALAPPDATA\Programs"
; Given to the run started with administrator rights: the choice is made, its pages
; start at the folder.
!define ELEVATED_OPTION "/Elevated"
!define SEE_MASK_NOCLOSEPROCESS 0x40
!define SHELLEXECUTEINFO_SIZE 112
!define ERROR_CANCELLED 1223

Var InstallScope  ; "machine" or "user"
Var ScopeGiven    ; 1 when the command line chose it
Var FolderGiven   ; 1 when /D= named the folder
Var Elevated      ; 1 in the run started with administrator rights
Var ScopeMachineButton

LangString ScopeTitle ${LANG_ENGLISH} "Choose Users"
LangString ScopeTitle ${LANG_GERMAN} "Benutzer auswählen"
LangString ScopeSubtitle ${LANG_ENGLISH} "Choose for whom to install ${PRODUCT}."
LangString ScopeSubtitle ${LANG_GERMAN} "Wählen Sie, für wen ${PRODUCT} installiert wird."
LangString ScopeMachine ${LANG_ENGLISH} "For &anyone who uses this computer"
LangString ScopeMachine ${LANG_GERMAN} "Für &alle Benutzer dieses Computers"
LangString ScopeMachineDetail ${LANG_ENGLISH} \
    "Into Program Files. Needs administrator rights: Windows asks for them."
LangString ScopeMachineDetail ${LANG_GERMAN} \
    "In den Ordner „Programme“. Dazu sind Administratorrechte nötig: Windows fragt danach."
LangString ScopeUser ${LANG_ENGLISH} "&Only for me"
LangString ScopeUser ${LANG_GERMAN} "&Nur für mich"
LangString ScopeUserDetail ${LANG_ENGLISH} \
    "Into your own programs folder. Needs no administrator rights; other users do not see it."
LangString ScopeUserDetail ${LANG_GERMAN} \
    "In Ihren eigenen Programmordner. Dazu sind keine Administratorrechte nötig; andere Benutzer sehen es nicht."
; $0: the reason, from folder_rules.nsh.
LangString ScopeUserFolderUnusable ${LANG_ENGLISH} \
    "${PRODUCT} cannot be installed only for you into your programs folder$\r$\n$INSTDIR$\r$\n$\r$\n$0$\r$\n$\r$\nInstall ${PRODUCT} for anyone who uses this computer instead? (No: choose another folder on the next page.)"
LangString ScopeUserFolderUnusable ${LANG_GERMAN} \
    "${PRODUCT} kann nicht nur für Sie in Ihren Programmordner installiert werden$\r$\n$INSTDIR$\r$\n$\r$\n$0$\r$\n$\r$\nStattdessen ${PRODUCT} für alle Benutzer dieses Computers installieren? (Nein: Auf der nächsten Seite einen anderen Ordner wählen.)"

!macro INSTALL_SCOPE_FUNCTIONS prefix

; The shell context (and so SHCTX, $SMPROGRAMS, $DESKTOP) of the scope.
Function ${prefix}ApplyShellContext
    ${If} $InstallScope == "user"
        SetShellVarContext current
    ${Else}
        SetShellVarContext all
    ${EndIf}
FunctionEnd

; A machine-wide installation without administrator rights starts the same program
; again with them (Windows asks the user) and ends with its exit code. Refused, the
; setup returns with $0 = the error, for the caller to offer the choice again.
Function ${prefix}ElevateForMachine
    StrCpy $0 ""
    ${If} $InstallScope != "machine"
    ${OrIf} $Elevated == 1
        Return
    ${EndIf}
    UserInfo::GetAccountType
    Pop $1
    ${If} $1 == "Admin"
        Return
    ${EndIf}
    ; NSIS took /D= (and an uninstaller's _?=) off the command line: the folder goes
    ; last again.
    ${GetParameters} $1
    StrCpy $1 "$1 /AllUsers ${ELEVATED_OPTION}"
!if "${prefix}" == "un."
    StrCpy $1 "$1 _?=$INSTDIR"
!else
    ${If} $FolderGiven == 1
        StrCpy $1 "$1 /D=$INSTDIR"
    ${EndIf}
!endif
    System::Call '*(&w16 "runas") p.r2'
    System::Call '*(&w${NSIS_MAX_STRLEN} "$EXEPATH") p.r3'
    System::Call '*(&w${NSIS_MAX_STRLEN} r1) p.r4'
    System::Call '*(i ${SHELLEXECUTEINFO_SIZE}, i ${SEE_MASK_NOCLOSEPROCESS}, p $HWNDPARENT, p r2, p r3, p r4, p 0, i ${SW_SHOWNORMAL}, i 0, p 0, p 0, p 0, p 0, i 0, i 0, p 0, p 0) p.r5'
    HideWindow
    System::Call 'shell32::ShellExecuteExW(p r5) i.r6 ?e'
    Pop $0
    System::Call '*$5(i, i, p, p, p, p, p, i, i, p, p, p, p, i, i, p, p .r7)'
    System::Free $2
    System::Free $3
    System::Free $4
    System::Free $5
    ${If} $6 = 0
        BringToFront
        Return
    ${EndIf}
    System::Call 'kernel32::WaitForSingleObject(p r7, i -1)'
    System::Call 'kernel32::GetExitCodeProcess(p r7, *i 0 r6)'
    System::Call 'kernel32::CloseHandle(p r7)'
    SetErrorLevel $6
    Quit
FunctionEnd

!macroend
!insertmacro INSTALL_SCOPE_FUNCTIONS ""
!insertmacro INSTALL_SCOPE_FUNCTIONS "un."

; The scope from the command line, else the machine for a silent setup (deployment
; scripts rely on /S alone) and for an administrator, else the user.
Function ChooseInstallScope
    StrCpy $ScopeGiven 0
    StrCpy $Elevated 0
    ; Without an InstallDir only /D= sets the folder before .onInit.
    ${If} $INSTDIR != ""
        StrCpy $FolderGiven 1
    ${EndIf}
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "${ELEVATED_OPTION}" $1
    ${IfNot} ${Errors}
        StrCpy $Elevated 1
    ${EndIf}
    ClearErrors
    ${GetOptions} $0 "/CurrentUser" $1
    ${IfNot} ${Errors}
        StrCpy $InstallScope "user"
        StrCpy $ScopeGiven 1
    ${EndIf}
    ClearErrors
    ${GetOptions} $0 "/AllUsers" $1
    ${IfNot} ${Errors}
        StrCpy $InstallScope "machine"
        StrCpy $ScopeGiven 1
    ${EndIf}
    ${If} $ScopeGiven != 1
        ; An administrator's rights may be held back until asked for: the account's
        ; own type counts.
        UserInfo::GetOriginalAccountType
        Pop $1
        ${If} ${Silent}
        ${OrIf} $1 == "Admin"
            StrCpy $InstallScope "machine"
        ${Else}
            StrCpy $InstallScope "user"
        ${EndIf}
    ${EndIf}
    Call ApplyInstallScope
FunctionEnd

; The shell context and, unless /D= named it, the folder: an earlier installation's of
; the same scope, else the scope's default.
Function ApplyInstallScope
    Call ApplyShellContext
    ${If} $FolderGiven == 1
        Return
    ${EndIf}
    ReadRegStr $INSTDIR SHCTX "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $INSTDIR != ""
        Return
    ${EndIf}
    ${If} $InstallScope == "user"
        StrCpy $INSTDIR "${USER_PROGRAMS_FOLDER}\${PRODUCT}"
    ${Else}
        StrCpy $INSTDIR "$PROGRAMFILES64\${PRODUCT}"
    ${EndIf}
FunctionEnd

; The run with administrator rights starts at the folder page: the user has seen the
; Welcome page and made the choice.
Function SkipPageWhenElevated
    ${If} $Elevated == 1
        Abort
    ${EndIf}
FunctionEnd

Function ShowScopePage
    ${If} $ScopeGiven == 1
        Abort
    ${EndIf}
    !insertmacro MUI_HEADER_TEXT "$(ScopeTitle)" "$(ScopeSubtitle)"
    nsDialogs::Create 1018
    Pop $0
    ${NSD_CreateRadioButton} 0 4u 100% 12u "$(ScopeMachine)"
    Pop $ScopeMachineButton
    ${NSD_OnClick} $ScopeMachineButton ShowElevationShield
    ${NSD_CreateLabel} 12u 18u -12u 20u "$(ScopeMachineDetail)"
    Pop $0
    ${NSD_CreateRadioButton} 0 46u 100% 12u "$(ScopeUser)"
    Pop $1
    ${NSD_OnClick} $1 ShowElevationShield
    ${NSD_CreateLabel} 12u 60u -12u 20u "$(ScopeUserDetail)"
    Pop $0
    ${If} $InstallScope == "machine"
        ${NSD_Check} $ScopeMachineButton
    ${Else}
        ${NSD_Check} $1
    ${EndIf}
    Push $ScopeMachineButton
    Call ShowElevationShield
    nsDialogs::Show
FunctionEnd

; Next shows the shield when pressing it asks for administrator rights.
Function ShowElevationShield
    Pop $0  ; the button clicked
    ${NSD_GetState} $ScopeMachineButton $0
    StrCpy $1 0
    ${If} $0 == ${BST_CHECKED}
        UserInfo::GetAccountType
        Pop $2
        ${If} $2 != "Admin"
            StrCpy $1 1
        ${EndIf}
    ${EndIf}
    GetDlgItem $0 $HWNDPARENT 1
    SendMessage $0 ${BCM_SETSHIELD} 0 $1
FunctionEnd

Function LeaveScopePage
    ${NSD_GetState} $ScopeMachineButton $0
    ${If} $0 == ${BST_CHECKED}
        StrCpy $InstallScope "machine"
    ${Else}
        StrCpy $InstallScope "user"
    ${EndIf}
    Call ApplyInstallScope
    ${If} $InstallScope == "user"
        ; A profile folder whose name the boot file cannot hold (C:\Users\Иван) gives a
        ; programs folder it cannot hold either: the machine's folder can be used.
        Call UnusableFolderReason
        Pop $0
        ${If} $0 != ""
            MessageBox MB_YESNO|MB_ICONEXCLAMATION "$(ScopeUserFolderUnusable)" IDNO done
            StrCpy $InstallScope "machine"
            Call ApplyInstallScope
        ${EndIf}
    ${EndIf}
    Call ElevateForMachine
    ${If} $0 != ""
        ; The elevation was refused: the choice is offered again.
        Abort
    ${EndIf}
    done:
FunctionEnd

; A silent machine-wide setup asks for the rights at once; refused, it ends with 1
; (cancelled), or 2 when Windows could not start it.
Function ElevateSilentSetup
    ${IfNot} ${Silent}
        Return
    ${EndIf}
    Call ElevateForMachine
    ${If} $0 == ${ERROR_CANCELLED}
        SetErrorLevel 1
        Quit
    ${ElseIf} $0 != ""
        SetErrorLevel 2
        Quit
    ${EndIf}
FunctionEnd

; The uninstaller belongs to the scope its setup recorded in the folder
; (installation.ini): the same folder can be named in many ways (a short name, another
; drive mapped to it), so no name is compared. Without a record (an earlier layout's
; folder), the installation whose entry names its folder: the user's, or else the
; machine's.
Function un.ChooseInstallScope
    StrCpy $Elevated 0
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "${ELEVATED_OPTION}" $1
    ${IfNot} ${Errors}
        StrCpy $Elevated 1
    ${EndIf}
    ReadINIStr $InstallScope "$INSTDIR\installation.ini" "Installation" "scope"
    ${If} $InstallScope != "user"
    ${AndIf} $InstallScope != "machine"
        StrCpy $InstallScope "machine"
        ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
        ${If} $0 == $INSTDIR
            StrCpy $InstallScope "user"
        ${EndIf}
    ${EndIf}
    Call un.ApplyShellContext
    Call un.ElevateForMachine
    ${If} $0 == ${ERROR_CANCELLED}
        SetErrorLevel 1
        Quit
    ${ElseIf} $0 != ""
        SetErrorLevel 2
        Quit
    ${EndIf}
FunctionEnd
