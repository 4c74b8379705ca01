; The installation folder's rules: what the boot file and Java's class path can hold,
; a /D= that NSIS did not take, and the folder page. Included by corvane.nsi after its
; languages.

; $0: the first character that cannot be stored, as U+XXXX.
LangString FolderCharacter ${LANG_ENGLISH} \
    "Its name holds a character (the first is $0) that the boot file cannot store: ${PRODUCT} can only be installed into a folder whose name uses the characters of ISO 8859-1 (Western European letters)."
LangString FolderCharacter ${LANG_GERMAN} \
    "Sein Name enthält ein Zeichen (das erste ist $0), das die Startdatei nicht speichern kann: ${PRODUCT} kann nur in einen Ordner installiert werden, dessen Name aus Zeichen von ISO 8859-1 (westeuropäischen Buchstaben) besteht."
LangString FolderSemicolon ${LANG_ENGLISH} \
    "Its name holds a semicolon, which separates the entries of Java's class path."
LangString FolderSemicolon ${LANG_GERMAN} \
    "Sein Name enthält ein Semikolon, das die Einträge des Java-Klassenpfads trennt."
LangString CannotInstallInto ${LANG_ENGLISH} "${PRODUCT} cannot be installed into"
LangString CannotInstallInto ${LANG_GERMAN} "${PRODUCT} kann nicht installiert werden in"
LangString ChooseAnotherFolder ${LANG_ENGLISH} "Please choose another folder."
LangString ChooseAnotherFolder ${LANG_GERMAN} "Bitte wählen Sie einen anderen Ordner."

; Goes through the UTF-16 units of a text. With a file handle it writes each as
; one byte; without (handle "") it only looks. Returns "" when every unit is at
; most 255 (ISO 8859-1), else the first that is not, and then writes nothing
; more. Usage: Push text / Push handle / Call Latin1Bytes / Pop result
Function Latin1Bytes
    Exch $1  ; handle
    Exch
    Exch $0  ; text
    Push $2
    Push $3
    Push $4
    StrLen $2 $0
    IntOp $2 $2 + 1
    System::Call '*(&w$2 r0) p.r2'
    StrCpy $3 $2
    StrCpy $0 ""
    ${Do}
        System::Call '*$3(&i2 .r4)'
        ${If} $4 = 0
            ${Break}
        ${ElseIf} $4 > 255
            IntFmt $0 "U+%04X" $4
            ${Break}
        ${EndIf}
        ${If} $1 != ""
            FileWriteByte $1 $4
        ${EndIf}
        IntPtrOp $3 $3 + 2
    ${Loop}
    System::Free $2
    Pop $4
    Pop $3
    Pop $2
    Exch
    Pop $1
    Exch $0
FunctionEnd

; The boot file holds the folder in 8 bits, and Java's class path separates its
; entries with ";": a folder that breaks either is refused. Returns the reason,
; or "" when the folder can be used.
Function UnusableFolderReason
    Push $0
    Push $1
    Push $INSTDIR
    Push ""
    Call Latin1Bytes
    Pop $0
    ${If} $0 != ""
        StrCpy $0 "$(FolderCharacter)"
    ${Else}
        ${StrStr} $1 $INSTDIR ";"
        ${If} $1 != ""
            StrCpy $0 "$(FolderSemicolon)"
        ${EndIf}
    ${EndIf}
    Pop $1
    Exch $0
FunctionEnd

Function LeaveDirectoryPage
    Call TrimFolder
    Call UnusableFolderReason
    Pop $0
    ${If} $0 != ""
        MessageBox MB_OK|MB_ICONSTOP "$(CannotInstallInto)$\r$\n$INSTDIR$\r$\n$\r$\n$0$\r$\n$\r$\n$(ChooseAnotherFolder)"
        Abort
    ${EndIf}
FunctionEnd

; The same check for a folder given with /D=, before anything is written.
Function RefuseUnusableFolder
    Call UnusableFolderReason
    Pop $0
    ${If} $0 != ""
        MessageBox MB_OK|MB_ICONSTOP "$(CannotInstallInto)$\r$\n$INSTDIR$\r$\n$\r$\n$0" /SD IDOK
        SetErrorLevel ${EXIT_UNUSABLE_FOLDER}
        Quit
    ${EndIf}
FunctionEnd

; NSIS takes the folder from /D= only when it is the last option and unquoted,
; and then cuts it off $CMDLINE. A silent setup whose /D= it did not take would
; install into the default folder without a word, and one whose folder took in
; the options behind it into a folder no one asked for: both end before
; anything is written. With pages the user sees the folder and can change it,
; unless the options taken into the folder held /S, the sign of a silent setup.
Function RefuseFolderOptionNotTaken
    ${GetParameters} $0
    ${StrStr} $1 $0 "/D="
    ${If} $1 == ""
        ; Taken (then it is gone from $CMDLINE) or not there at all.
        System::Call 'kernel32::GetCommandLineW() w.r2'
        ${If} $2 == $CMDLINE
            Return
        ${EndIf}
        ; The folder as given: all that follows /D=. NSIS drops the slashes of
        ; any option in it from $INSTDIR.
        ${StrStr} $1 $2 " /D="
        StrCpy $1 $1 "" 4
        ${StrStr} $1 $1 " /"
        ${If} $1 == ""
            Return
        ${EndIf}
        ${StrStr} $2 "$1 " " /S "
        ${If} $2 != ""
            SetSilent silent
        ${EndIf}
    ${EndIf}
    ${If} ${Silent}
        SetErrorLevel ${EXIT_FOLDER_OPTION_NOT_TAKEN}
        Quit
    ${EndIf}
FunctionEnd

; NSIS cuts a drive's root given with /D= to "D:" (the current folder of drive D)
; or drops it: the root is taken from the command line as given, with its backslash.
Function TakeDriveRootFolder
    Push $0
    Push $1
    System::Call 'kernel32::GetCommandLineW() w.r0'
    ${StrStr} $1 $0 " /D="
    ${Do}
        ${StrStr} $0 $1 " /D=" 
        ${If} $0 == ""
            ${Break}
        ${EndIf}
        StrCpy $1 $0 "" 4
    ${Loop}
    ; $1: all that follows the last /D=, when there is one.
    StrLen $0 $1
    ${If} $0 = 3
        StrCpy $0 $1 2 1
        ${If} $0 == ":\"
            StrCpy $INSTDIR $1
        ${EndIf}
    ${EndIf}
    Pop $1
    Pop $0
FunctionEnd

; The folder page shows a remembered folder with a trailing backslash, and a
; folder can be typed with one; the boot file wants the folder's own name. A
; drive's root keeps its backslash.
Function TrimFolder
    Push $0
    ${Do}
        StrCpy $0 $INSTDIR 1 -1
        ${If} $0 != "\"
            ${Break}
        ${EndIf}
        StrCpy $0 $INSTDIR "" 1
        ${If} $0 == ":\"
            ${Break}
        ${EndIf}
        StrCpy $INSTDIR $INSTDIR -1
    ${Loop}
    Pop $0
FunctionEnd

Function ShowDirectoryPage
    Call TrimFolder
    FindWindow $0 "#32770" "" $HWNDPARENT
    GetDlgItem $0 $0 1019
    SendMessage $0 ${WM_SETTEXT} 0 "STR:$INSTDIR"
FunctionEnd
