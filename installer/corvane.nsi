; The Corvane setup, for the whole machine: the launcher, the application's
; jars, the boot file written for the folder the user chose, optionally a Java
; runtime, shortcuts, the document type, an entry in the list of installed
; programs, and the uninstaller. Its pages and messages are in English and
; German, chosen from the system's language.
;
; Built by cmake/CorvaneInstaller.cmake; makensis is given
;   -DPRODUCT -DPUBLISHER -DVERSION -DPRODUCT_URL -DCOPYRIGHT   from cmake/product.cmake
;   -DLAUNCHER=<corvane.exe>  -DAPPLICATION=<application.nsh, the jars to install>
;   -DICON=<corvane.ico>  -DWIZARD_BITMAP=<bmp>  -DHEADER_BITMAP=<bmp>  -DOUTFILE=<setup.exe>
;   [-DRUNTIME=<folder holding bin\javaw.exe>]   packed as <folder>\jre
;   [-DUNINSTALLER_COPY=<uninstall.exe>]         where a copy of the uninstaller goes
;   [-DSIGN_UNINSTALLER=<nsh>]                    signs the uninstaller as it is written
;   [-DCLASS_ARCHIVE=dynamic|aot ...]            see class_archive.nsh
;
; Exit codes: 0 installed, 1 cancelled by the user, 2 stopped by an error,
; 3 the folder's name cannot be used, 4 Corvane is running, 5 a silent setup's
; /D= was not taken as the folder (quoted, or not the last option).

Unicode true
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma
RequestExecutionLevel admin
; No file times in the setup: the same files give the same setup, whenever built.
SetDateSave off

!ifndef PRODUCT | PUBLISHER | VERSION | PRODUCT_URL | COPYRIGHT | LAUNCHER | APPLICATION
    !error "built by cmake/CorvaneInstaller.cmake, which defines the product and its files"
!endif

; The document type. A shipper changes the extension here; the rest follows.
!define DOCUMENT_EXTENSION ".corvanedoc"
!define DOCUMENT_CLASS "Corvane.Document"
!define DOCUMENT_DESCRIPTION "Corvane document"

; The launcher's single-instance mutex (launcher/instance_guard.h): it exists
; while the application runs.
!define APPLICATION_MUTEX "Global\{6F1D2A94-3C7B-4E58-A0D2-9B4C71E3F5A8}"

!define CLASSES_KEY "Software\Classes"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define START_MENU_SHORTCUT "$SMPROGRAMS\${PRODUCT}.lnk"
!define DESKTOP_SHORTCUT "$DESKTOP\${PRODUCT}.lnk"
!define EXIT_UNUSABLE_FOLDER 3
!define EXIT_APPLICATION_RUNNING 4
!define EXIT_FOLDER_OPTION_NOT_TAKEN 5

!include LogicLib.nsh
!include FileFunc.nsh
!include MUI2.nsh
!include StrFunc.nsh
${StrStr}
!include /CHARSET=UTF8 "${APPLICATION}"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
; An earlier installation's folder is offered again.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}"
VIFileVersion "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${COPYRIGHT}"

; --- Pages ---------------------------------------------------------------------

; The uninstaller as built, before anything else is done to it, so that two
; builds can compare it. Keep this above any other !uninstfinalize: they run in
; the order written, on the same file.
!ifdef UNINSTALLER_COPY
!uninstfinalize 'cp "%1" "${UNINSTALLER_COPY}"' = 0
!endif
; Then it is signed, when the setup is.
!ifdef SIGN_UNINSTALLER
    !include "${SIGN_UNINSTALLER}"
!endif

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_UNABORTWARNING
!define MUI_WELCOMEFINISHPAGE_BITMAP "${WIZARD_BITMAP}"
!define MUI_UNWELCOMEFINISHPAGE_BITMAP "${WIZARD_BITMAP}"
!define MUI_HEADERIMAGE
!define MUI_HEADERIMAGE_RIGHT
!define MUI_HEADERIMAGE_BITMAP "${HEADER_BITMAP}"
!define MUI_COMPONENTSPAGE_SMALLDESC
!define MUI_FINISHPAGE_NOREBOOTSUPPORT

!insertmacro MUI_PAGE_WELCOME
!define MUI_PAGE_CUSTOMFUNCTION_SHOW ShowDirectoryPage
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE LeaveDirectoryPage
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
; "Run Corvane", checked: started as the user, not with the setup's rights.
!define MUI_FINISHPAGE_RUN
!define MUI_FINISHPAGE_RUN_FUNCTION RunApplicationAsUser
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_UNPAGE_FINISH

; The first is the default; the system's language picks another.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "German"

; --- Our own texts -------------------------------------------------------------

LangString ApplicationRunning ${LANG_ENGLISH} \
    "${PRODUCT} is running. Its files cannot be changed while it runs.$\r$\n$\r$\nClose every ${PRODUCT} window, then press Retry."
LangString ApplicationRunning ${LANG_GERMAN} \
    "${PRODUCT} läuft. Seine Dateien können nicht geändert werden, solange es läuft.$\r$\n$\r$\nSchließen Sie alle Fenster von ${PRODUCT} und klicken Sie dann auf Wiederholen."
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
; $8: the function that failed, $9: its error code.
LangString RunFailed ${LANG_ENGLISH} \
    "${PRODUCT} could not be started: $8 failed with error $9.$\r$\n$\r$\nPlease start it from the Start menu."
LangString RunFailed ${LANG_GERMAN} \
    "${PRODUCT} konnte nicht gestartet werden: $8 ist mit Fehler $9 fehlgeschlagen.$\r$\n$\r$\nBitte starten Sie es über das Startmenü."

LangString SectionApplication ${LANG_ENGLISH} "${PRODUCT}"
LangString SectionApplication ${LANG_GERMAN} "${PRODUCT}"
LangString SectionStartMenu ${LANG_ENGLISH} "Start menu shortcut"
LangString SectionStartMenu ${LANG_GERMAN} "Verknüpfung im Startmenü"
LangString SectionDesktop ${LANG_ENGLISH} "Desktop shortcut"
LangString SectionDesktop ${LANG_GERMAN} "Verknüpfung auf dem Desktop"
LangString DescribeApplication ${LANG_ENGLISH} \
    "The application, its launcher and the document type ${DOCUMENT_EXTENSION}."
LangString DescribeApplication ${LANG_GERMAN} \
    "Die Anwendung, ihr Starter und der Dokumenttyp ${DOCUMENT_EXTENSION}."
LangString DescribeStartMenu ${LANG_ENGLISH} "Start ${PRODUCT} from the Start menu."
LangString DescribeStartMenu ${LANG_GERMAN} "${PRODUCT} aus dem Startmenü starten."
LangString DescribeDesktop ${LANG_ENGLISH} "Start ${PRODUCT} from an icon on the desktop."
LangString DescribeDesktop ${LANG_GERMAN} "${PRODUCT} über ein Symbol auf dem Desktop starten."

; The sizes of the 64-bit structures that CreateProcessW is given.
!define STARTUPINFO_SIZE 104
!define PROCESS_INFORMATION_SIZE 24

; The class-data archive recorded at install time, with its texts.
!include "${__FILEDIR__}/class_archive.nsh"

; --- Checks shared by the installer and the uninstaller -----------------------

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
!macroend

; --- The folder's name ---------------------------------------------------------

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

; --- Installation --------------------------------------------------------------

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

Function .onInit
    SetShellVarContext all
    Call RefuseFolderOptionNotTaken
    Call RefuseWhileApplicationRuns
FunctionEnd

Function WriteBootFile
    StrCpy $0 "# Written by the ${PRODUCT} setup for this folder.$\r$\n"
    StrCpy $0 "$0install_dir=$INSTDIR$\r$\n"
!ifdef RUNTIME
    StrCpy $0 "$0jrehome=$INSTDIR\jre$\r$\n"
!endif
    StrCpy $0 "$0lib-classpath=${APPLICATION_CLASSPATH}$\r$\n"
    StrCpy $0 "$0$ClassArchiveLines"
    ClearErrors
    FileOpen $1 "$INSTDIR\corvane.boot" w
    ${If} ${Errors}
        Abort "Cannot write $INSTDIR\corvane.boot"
    ${EndIf}
    Push $0
    Push $1
    Call Latin1Bytes
    Pop $0
    FileClose $1
FunctionEnd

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

Function RegisterDocumentType
    WriteRegStr HKLM "${CLASSES_KEY}\${DOCUMENT_EXTENSION}" "" "${DOCUMENT_CLASS}"
    WriteRegStr HKLM "${CLASSES_KEY}\${DOCUMENT_CLASS}" "" "${DOCUMENT_DESCRIPTION}"
    WriteRegStr HKLM "${CLASSES_KEY}\${DOCUMENT_CLASS}\DefaultIcon" "" "$INSTDIR\bin\corvane.exe,0"
    WriteRegStr HKLM "${CLASSES_KEY}\${DOCUMENT_CLASS}\shell\open\command" "" '"$INSTDIR\bin\corvane.exe" -I "%1"'
    ; SHCNE_ASSOCCHANGED: Explorer shows the new icon without a restart.
    System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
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

Section "$(SectionApplication)" SectionApplication
    SectionIn RO
    ; The pages took time: the application may have been started meanwhile.
    Call RefuseWhileApplicationRuns
    Call RefuseUnusableFolder
    Call RemoveEarlierInstallation

    SetOutPath "$INSTDIR\bin"
    File "/oname=corvane.exe" "${LAUNCHER}"
    SetOutPath "$INSTDIR\lib"
    !insertmacro INSTALL_APPLICATION_JARS
!ifdef RUNTIME
    SetOutPath "$INSTDIR\jre"
    File /r "${RUNTIME}\*"
!endif
    SetOutPath "$INSTDIR"
    Call WriteBootFile
    Call RecordClassArchive
    WriteUninstaller "$INSTDIR\uninstall.exe"

    Call RegisterDocumentType
    Call RegisterInstalledProgram
SectionEnd

; A shortcut's working folder is the output folder: the installation's.
Section "$(SectionStartMenu)" SectionStartMenu
    SetOutPath "$INSTDIR"
    CreateShortcut "${START_MENU_SHORTCUT}" "$INSTDIR\bin\corvane.exe" "" "$INSTDIR\bin\corvane.exe" 0
SectionEnd

Section /o "$(SectionDesktop)" SectionDesktop
    SetOutPath "$INSTDIR"
    CreateShortcut "${DESKTOP_SHORTCUT}" "$INSTDIR\bin\corvane.exe" "" "$INSTDIR\bin\corvane.exe" 0
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
    !insertmacro MUI_DESCRIPTION_TEXT ${SectionApplication} "$(DescribeApplication)"
    !insertmacro MUI_DESCRIPTION_TEXT ${SectionStartMenu} "$(DescribeStartMenu)"
    !insertmacro MUI_DESCRIPTION_TEXT ${SectionDesktop} "$(DescribeDesktop)"
!insertmacro MUI_FUNCTION_DESCRIPTION_END

; The setup runs with administrator rights; the application must not. It is
; started with the rights of the desktop shell's process: the user signed in,
; without elevation (the shell's token, duplicated, through the secondary logon
; service). Without a desktop shell in the session there is no one else's
; rights to take, and the setup starts it itself.
!define PROCESS_QUERY_INFORMATION 0x0400
!define TOKEN_DUPLICATE 0x0002
; TOKEN_QUERY, TOKEN_DUPLICATE, TOKEN_ASSIGN_PRIMARY, TOKEN_ADJUST_DEFAULT, TOKEN_ADJUST_SESSIONID
!define PRIMARY_TOKEN_ACCESS 0x018B
!define SECURITY_IMPERSONATION 2
!define TOKEN_PRIMARY 1

Function RunApplicationAsUser
    SetOutPath "$INSTDIR"
    System::Call 'user32::GetShellWindow() p.r0'
    ${If} $0 P= 0
        Exec '"$INSTDIR\bin\corvane.exe"'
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
    MessageBox MB_OK|MB_ICONEXCLAMATION "$(RunFailed)"
FunctionEnd

; --- Uninstallation ------------------------------------------------------------
; Each user's data (%APPDATA%\.corvane) is theirs and stays.

Function un.onInit
    SetShellVarContext all
    Call un.RefuseWhileApplicationRuns
FunctionEnd

Section "Uninstall"
    Call un.RefuseWhileApplicationRuns
    !insertmacro REMOVE_PROGRAM_FILES $INSTDIR
    Delete "$INSTDIR\uninstall.exe"
    RMDir "$INSTDIR"
    Delete "${START_MENU_SHORTCUT}"
    Delete "${DESKTOP_SHORTCUT}"

    ; The extension stays with another program that has taken it over since.
    ReadRegStr $0 HKLM "${CLASSES_KEY}\${DOCUMENT_EXTENSION}" ""
    ${If} $0 == "${DOCUMENT_CLASS}"
        DeleteRegKey HKLM "${CLASSES_KEY}\${DOCUMENT_EXTENSION}"
    ${EndIf}
    DeleteRegKey HKLM "${CLASSES_KEY}\${DOCUMENT_CLASS}"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
    System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd
