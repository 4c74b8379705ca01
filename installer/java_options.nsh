; The shipper's runtime options (makensis -DJAVA_OPTIONS=...) with the installation's
; folders, known only now, in place of their placeholders:
;   {app}      the application's folder (APPLICATION_FOLDER), the JVM's working folder
;   {install}  the installation folder, $INSTDIR
; An option that names one is written as PathOption writes a path: from the first
; placeholder to the option's end in quotes when the folder has a blank, so that
; -Dapp.home={app}\plugins becomes -Dapp.home="C:\Program Files\Editor\lib\plugins".
; Included by corvane.nsi before boot_file.nsh, which calls InstallationOptions.

!ifdef JAVA_OPTIONS
!ifndef StrTok_INCLUDED
    ${StrTok}
!endif
!ifndef StrRep_INCLUDED
    ${StrRep}
!endif

; Usage: Push option / Call OptionWithFolders / Pop option
Function OptionWithFolders
    Exch $0  ; the option
    Push $1  ; from its first placeholder on
    Push $2
    Push $3
    Push $4
    ${StrStr} $1 $0 "{app}"
    ${StrStr} $2 $0 "{install}"
    StrLen $3 $1
    StrLen $4 $2
    ${If} $4 > $3
        StrCpy $1 $2
    ${EndIf}
    ${If} $1 != ""
        StrLen $2 $1
        StrLen $3 $0
        IntOp $3 $3 - $2
        StrCpy $0 $0 $3
        ${StrRep} $1 $1 "{app}" "${APPLICATION_FOLDER}"
        ${StrRep} $1 $1 "{install}" "$INSTDIR"
        Push $0
        Push $1
        Call PathOption
        Pop $0
    ${EndIf}
    Pop $4
    Pop $3
    Pop $2
    Pop $1
    Exch $0
FunctionEnd

; Usage: Push options / Call InstallationOptions / Pop options
Function InstallationOptions
    Exch $0  ; the options, separated by blanks
    Push $1  ; the result
    Push $2  ; one option
    Push $3
    Push $4
    Push $5  ; its number
    StrCpy $1 ""
    StrCpy $5 0
    ${Do}
        ${StrTok} $2 $0 " " $5 1
        ${If} $2 == ""
            ${Break}
        ${EndIf}
        Push $2
        Call OptionWithFolders
        Pop $2
        ${If} $1 != ""
            StrCpy $1 "$1 "
        ${EndIf}
        StrCpy $1 "$1$2"
        IntOp $5 $5 + 1
    ${Loop}
    StrCpy $0 $1
    Pop $5
    Pop $4
    Pop $3
    Pop $2
    Pop $1
    Exch $0
FunctionEnd
!endif
