; The Corvane setup, for the whole machine: the launcher, the application's
; jars, the boot file written for the folder the user chose, optionally a Java
; runtime, a Start-menu shortcut, the document type, an entry in the list of
; installed programs, and the uninstaller.
;
; Built by installer/CMakeLists.txt; makensis is given
;   -DLAUNCHER=<corvane.exe>  -DAPP_JAR=<corvane-app.jar>  -DINCOMING_JAR=<corvane-incoming.jar>
;   -DICON=<corvane.ico>  -DOUTFILE=<setup.exe>
;   [-DRUNTIME=<folder holding bin\javaw.exe>]   packed as <folder>\jre
;   [-DUNINSTALLER_COPY=<uninstall.exe>]         where a copy of the uninstaller goes
;   [-DCLASS_ARCHIVE=dynamic|aot ...]            see class_archive.nsh
;
; Exit codes: 0 installed, 1 cancelled by the user, 2 stopped by an error,
; 3 the folder's name cannot be used, 4 Corvane is running.

Unicode true
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma
RequestExecutionLevel admin
; No file times in the setup: the same files give the same setup, whenever built.
SetDateSave off

!define PRODUCT "Corvane"
!define PUBLISHER "Corvane"
!define VERSION "2.0.0.0"

; The document type. A shipper changes the extension here; the rest follows.
!define DOCUMENT_EXTENSION ".corvanedoc"
!define DOCUMENT_CLASS "Corvane.Document"
!define DOCUMENT_DESCRIPTION "Corvane document"

; The launcher's single-instance mutex (launcher/instance_guard.h): it exists
; while the application runs.
!define APPLICATION_MUTEX "Global\{6F1D2A94-3C7B-4E58-A0D2-9B4C71E3F5A8}"

!define CLASSES_KEY "Software\Classes"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT}.lnk"
!define EXIT_UNUSABLE_FOLDER 3
!define EXIT_APPLICATION_RUNNING 4

!include LogicLib.nsh
!include FileFunc.nsh
!include MUI2.nsh
!include StrFunc.nsh
${StrStr}
!include "${__FILEDIR__}/class_archive.nsh"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\${PRODUCT}"
; An earlier installation's folder is offered again.
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"

VIProductVersion "${VERSION}"
VIFileVersion "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (C) 2026 ${PUBLISHER}"

; The uninstaller as built, before anything else is done to it, so that two
; builds can compare it. Keep this above any other !uninstfinalize: they run in
; the order written, on the same file.
!ifdef UNINSTALLER_COPY
!uninstfinalize 'cp "%1" "${UNINSTALLER_COPY}"' = 0
!endif

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING

!define MUI_PAGE_CUSTOMFUNCTION_LEAVE LeaveDirectoryPage
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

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
        MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
            "${PRODUCT} is running. Its files cannot be changed while it runs.$\r$\n$\r$\nClose every ${PRODUCT} window, then press Retry." \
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
    Delete "${folder}\lib\corvane-app.jar"
    Delete "${folder}\lib\corvane-incoming.jar"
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
        StrCpy $0 "Its name holds a character (the first is $0) that the boot file cannot store: ${PRODUCT} can only be installed into a folder whose name uses the characters of ISO 8859-1 (Western European letters)."
    ${Else}
        ${StrStr} $1 $INSTDIR ";"
        ${If} $1 != ""
            StrCpy $0 "Its name holds a semicolon, which separates the entries of Java's class path."
        ${EndIf}
    ${EndIf}
    Pop $1
    Exch $0
FunctionEnd

Function LeaveDirectoryPage
    Call UnusableFolderReason
    Pop $0
    ${If} $0 != ""
        MessageBox MB_OK|MB_ICONSTOP "${PRODUCT} cannot be installed into$\r$\n$INSTDIR$\r$\n$\r$\n$0$\r$\n$\r$\nPlease choose another folder."
        Abort
    ${EndIf}
FunctionEnd

; The same check for a folder given with /D=, before anything is written.
Function RefuseUnusableFolder
    Call UnusableFolderReason
    Pop $0
    ${If} $0 != ""
        MessageBox MB_OK|MB_ICONSTOP "${PRODUCT} cannot be installed into$\r$\n$INSTDIR$\r$\n$\r$\n$0" /SD IDOK
        SetErrorLevel ${EXIT_UNUSABLE_FOLDER}
        Quit
    ${EndIf}
FunctionEnd

; --- Installation --------------------------------------------------------------

Function .onInit
    SetShellVarContext all
    Call RefuseWhileApplicationRuns
FunctionEnd

Function WriteBootFile
    StrCpy $0 "# Written by the ${PRODUCT} setup for this folder.$\r$\n"
    StrCpy $0 "$0install_dir=$INSTDIR$\r$\n"
!ifdef RUNTIME
    StrCpy $0 "$0jrehome=$INSTDIR\jre$\r$\n"
!endif
    StrCpy $0 "$0lib-classpath=lib\corvane-app.jar;lib\corvane-incoming.jar$\r$\n"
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
    WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\bin\corvane.exe,0"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
    ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
    WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" $0
FunctionEnd

Section "${PRODUCT}"
    SectionIn RO
    ; The pages took time: the application may have been started meanwhile.
    Call RefuseWhileApplicationRuns
    Call RefuseUnusableFolder
    Call RemoveEarlierInstallation

    SetOutPath "$INSTDIR\bin"
    File "/oname=corvane.exe" "${LAUNCHER}"
    SetOutPath "$INSTDIR\lib"
    File "/oname=corvane-app.jar" "${APP_JAR}"
    File "/oname=corvane-incoming.jar" "${INCOMING_JAR}"
!ifdef RUNTIME
    SetOutPath "$INSTDIR\jre"
    File /r "${RUNTIME}\*"
!endif
    ; The shortcut's working folder is the output folder: the installation's.
    SetOutPath "$INSTDIR"
    Call WriteBootFile
    Call RecordClassArchive
    WriteUninstaller "$INSTDIR\uninstall.exe"
    CreateShortcut "${SHORTCUT}" "$INSTDIR\bin\corvane.exe" "" "$INSTDIR\bin\corvane.exe" 0

    Call RegisterDocumentType
    Call RegisterInstalledProgram
SectionEnd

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
    Delete "${SHORTCUT}"

    ; The extension stays with another program that has taken it over since.
    ReadRegStr $0 HKLM "${CLASSES_KEY}\${DOCUMENT_EXTENSION}" ""
    ${If} $0 == "${DOCUMENT_CLASS}"
        DeleteRegKey HKLM "${CLASSES_KEY}\${DOCUMENT_EXTENSION}"
    ${EndIf}
    DeleteRegKey HKLM "${CLASSES_KEY}\${DOCUMENT_CLASS}"
    DeleteRegKey HKLM "${UNINSTALL_KEY}"
    System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
SectionEnd
