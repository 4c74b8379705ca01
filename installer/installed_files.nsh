; What this setup put into the installation folder, and how it goes again. Every file it
; writes is listed, its path relative to the installation folder, one a line, in an
; installed-files.txt (UTF-16LE with a byte order mark, which NSIS reads and writes line
; by line as it is):
;   app\<version>\installed-files.txt   the files of that version's folder, written while
;                                       they are written, so that a run that is stopped
;                                       leaves a list of what it wrote;
;   installed-files.txt                 the files of the folder's top (launcher, boot file,
;                                       uninstaller, installation.ini) and files still to
;                                       be removed (a launcher set aside while it ran, an
;                                       older layout's files in use), written whole and
;                                       moved over the old list in one step.
; The uninstaller and every later setup remove only what is listed, then the folders that
; became empty: a file of the user's or of another program stays, whatever its name.
;
; Included by corvane.nsi after its languages, before the includes that write files.
; INSTALLED_FILE is called after each file
; written into the version's folder (also by the generated application.nsh).

; The folder of this setup's version, relative to the installation folder.
!define VERSION_FOLDER "app\${VERSION}"
!define INSTALLED_FILES_LIST "installed-files.txt"
!define MOVEFILE_REPLACE_EXISTING 0x1
!define MOVEFILE_WRITE_THROUGH 0x8
!define ERROR_SHARING_VIOLATION 32

Var VersionDir      ; $INSTDIR\${VERSION_FOLDER}
Var InstalledFiles  ; the handle of the version's list while this run writes it
Var ListBase        ; the installation folder that listed paths are relative to

; Records one file written into the version's folder, its path relative to the
; installation folder: ${VERSION_FOLDER}\lib\corvane-app.jar.
!macro INSTALLED_FILE path
    FileWriteUTF16LE $InstalledFiles "${path}$\r$\n"
!macroend

; Reads one line of a list into $0 without its line break; sets the error flag at the
; end. Uses $9.
!macro READ_LISTED_LINE handle
    ClearErrors
    FileReadUTF16LE ${handle} $0
    ${Do}
        StrCpy $9 $0 1 -1
        ${If} $9 != "$\n"
        ${AndIf} $9 != "$\r"
            ${Break}
        ${EndIf}
        StrCpy $0 $0 -1
    ${Loop}
!macroend

; Every file found below a folder of the version (relative to the installation folder),
; recorded: for folders this run made afresh, such as the version's runtime.
; Usage: Push relative-folder / Call RecordFolderFiles
Var RecordedFolderPrefix
Function RecordFolderFiles
    Exch $0
    StrLen $RecordedFolderPrefix "$INSTDIR\"
    ${Locate} "$INSTDIR\$0" "/L=F /G=1" RecordLocatedFile
    Pop $0
FunctionEnd

Function RecordLocatedFile
    StrCpy $R0 $R9 "" $RecordedFolderPrefix
    !insertmacro INSTALLED_FILE $R0
    Push $0
FunctionEnd

; Whether another process holds a file open (a running program's image, a jar that a
; runtime reads): it cannot then be opened without sharing. Gives 1 or 0.
; Usage: Push path / Call FileInUse / Pop result
Function FileInUse
    Exch $0
    Push $1
    System::Call 'kernel32::CreateFileW(w r0, i 0x80000000, i 0, p 0, i 3, i 0, p 0) p.r1 ?e'
    Pop $0
    ${If} $1 P= -1
    ${AndIf} $0 = ${ERROR_SHARING_VIOLATION}
        StrCpy $0 1
    ${Else}
        ${If} $1 P<> -1
            System::Call 'kernel32::CloseHandle(p r1)'
        ${EndIf}
        StrCpy $0 0
    ${EndIf}
    Pop $1
    Exch $0
FunctionEnd

; Whether any file that a list names is in use. Gives 1 or 0.
; Usage: Push list / Call ListedFileInUse / Pop result
Function ListedFileInUse
    Exch $1
    Push $0
    Push $2
    Push $9
    StrCpy $2 0
    ClearErrors
    FileOpen $1 $1 r
    ${IfNot} ${Errors}
        ${Do}
            !insertmacro READ_LISTED_LINE $1
            ${If} ${Errors}
                ${Break}
            ${EndIf}
            ${If} $0 != ""
                Push "$ListBase\$0"
                Call FileInUse
                Pop $2
                ${If} $2 = 1
                    DetailPrint "In use: $ListBase\$0"
                    ${Break}
                ${EndIf}
            ${EndIf}
        ${Loop}
        FileClose $1
    ${EndIf}
    StrCpy $1 $2
    Pop $9
    Pop $2
    Pop $0
    Exch $1
FunctionEnd

; Whether a running process's program lies in a folder (its path starts with the given
; prefix, which ends with a backslash): a runtime that runs from a version's folder. Wine,
; unlike Windows, lets a running program's file be opened without sharing, so this is
; asked too. Gives 1 or 0.
; Usage: Push prefix / Call ProcessRunsFrom / Pop result
!define PROCESS_QUERY_LIMITED_INFORMATION 0x1000
!define PROCESS_IDS 4096
Function ProcessRunsFrom
    Exch $0  ; prefix
    Push $1  ; a program's path
    Push $2  ; the process ids
    Push $3  ; how many
    Push $4
    Push $5
    Push $6  ; the result
    Push $7  ; the prefix's length
    Push $8
    StrLen $7 $0
    StrCpy $6 0
    IntOp $1 ${PROCESS_IDS} * 4
    System::Alloc $1
    Pop $2
    System::Call 'kernel32::K32EnumProcesses(p r2, i r1, *i 0 r3) i.r8'
    ${If} $8 = 0
        StrCpy $3 0
    ${EndIf}
    IntOp $3 $3 / 4
    StrCpy $4 0
    ${DoWhile} $4 < $3
        IntOp $5 $4 * 4
        IntPtrOp $5 $2 + $5
        System::Call '*$5(i .r5)'
        System::Call 'kernel32::OpenProcess(i ${PROCESS_QUERY_LIMITED_INFORMATION}, i 0, i r5) p.r5'
        ${If} $5 P<> 0
            System::Call 'kernel32::QueryFullProcessImageNameW(p r5, i 0, w .r1, *i ${NSIS_MAX_STRLEN}) i.r8'
            System::Call 'kernel32::CloseHandle(p r5)'
            StrCpy $1 $1 $7
            ${If} $8 <> 0
            ${AndIf} $1 == $0
                StrCpy $6 1
                ${Break}
            ${EndIf}
        ${EndIf}
        IntOp $4 $4 + 1
    ${Loop}
    System::Free $2
    StrCpy $0 $6
    Pop $8
    Pop $7
    Pop $6
    Pop $5
    Pop $4
    Pop $3
    Pop $2
    Pop $1
    Exch $0
FunctionEnd

!macro INSTALLED_FILES_REMOVAL prefix

; Moves a file over another in one step, through to the disk. Gives 1, or 0 with the
; error in the details. A reader that holds the file for a moment (a launcher reading
; the boot file as it starts) keeps it from being replaced: that is tried again for a
; few seconds.
; Usage: Push from / Push to / Call ReplaceFile / Pop result
Function ${prefix}ReplaceFile
    Exch $1  ; to
    Exch
    Exch $0  ; from
    Push $2
    Push $3
    Push $4
    StrCpy $3 0
    ${Do}
        System::Call 'kernel32::MoveFileExW(w r0, w r1, i ${MOVEFILE_REPLACE_EXISTING}|${MOVEFILE_WRITE_THROUGH}) i.r4 ?e'
        Pop $2
        ${If} $4 <> 0
            StrCpy $2 1
            ${Break}
        ${EndIf}
        ${If} $2 <> ${ERROR_SHARING_VIOLATION}
        ${AndIf} $2 <> ${ERROR_ACCESS_DENIED}
        ${OrIf} $3 >= 50
            DetailPrint "MoveFileExW failed with error $2"
            StrCpy $2 0
            ${Break}
        ${EndIf}
        Sleep 100
        IntOp $3 $3 + 1
    ${Loop}
    StrCpy $0 $2
    Pop $4
    Pop $3
    Pop $2
    Exch $0
    Exch
    Pop $1
FunctionEnd

; Deletes a listed file and the folders above it that it leaves empty.
; Usage: Push relative-path / Call RemoveListedFile
Function ${prefix}RemoveListedFile
    Exch $0
    Push $1
    Delete "$ListBase\$0"
    StrCpy $1 "$ListBase\$0"
    ${Do}
        ${${prefix}GetParent} $1 $1
        ${If} $1 == $ListBase
        ${OrIf} $1 == ""
            ${Break}
        ${EndIf}
        RMDir $1
    ${Loop}
    Pop $1
    Pop $0
FunctionEnd

; Deletes every file a list names, then the list.
; Usage: Push list / Call RemoveListedFiles
Function ${prefix}RemoveListedFiles
    Exch $1
    Push $0
    Push $2
    Push $9
    StrCpy $2 $1
    ClearErrors
    FileOpen $1 $2 r
    ${IfNot} ${Errors}
        ${Do}
            !insertmacro READ_LISTED_LINE $1
            ${If} ${Errors}
                ${Break}
            ${EndIf}
            ${If} $0 != ""
            ${AndIf} $0 != "uninstall.exe"
                Push $0
                Call ${prefix}RemoveListedFile
            ${EndIf}
        ${Loop}
        FileClose $1
        Delete $2
    ${EndIf}
    Pop $9
    Pop $2
    Pop $0
    Pop $1
FunctionEnd

; Every version's folder of an installation whose files are all free, by its list; with
; "all" also those in use (the uninstaller, which runs only while nothing runs). Skips
; the versions named in $R8 and $R9.
; Usage: Push folder / Call RemoveVersionFolders
Function ${prefix}RemoveVersionFolders
    Exch $ListBase
    Push $0
    Push $1
    Push $2
    ClearErrors
    FindFirst $0 $1 "$ListBase\app\*"
    ${DoUntil} ${Errors}
        ${If} $1 != "."
        ${AndIf} $1 != ".."
        ${AndIf} $1 != $R8
        ${AndIf} $1 != $R9
        ${AndIf} ${FileExists} "$ListBase\app\$1\${INSTALLED_FILES_LIST}"
!if "${prefix}" == ""
            Push "$ListBase\app\$1\"
            Call ProcessRunsFrom
            Pop $2
            ${If} $2 = 0
                Push "$ListBase\app\$1\${INSTALLED_FILES_LIST}"
                Call ListedFileInUse
                Pop $2
            ${EndIf}
!else
            StrCpy $2 0
!endif
            ${If} $2 = 0
                DetailPrint "Removing version $1"
                Push "$ListBase\app\$1\${INSTALLED_FILES_LIST}"
                Call ${prefix}RemoveListedFiles
                RMDir "$ListBase\app\$1"
            ${Else}
                DetailPrint "Version $1 is in use: it stays until a later setup"
            ${EndIf}
        ${EndIf}
        FindNext $0 $1
    ${Loop}
    FindClose $0
    RMDir "$ListBase\app"
    Pop $2
    Pop $1
    Pop $0
    Pop $ListBase
FunctionEnd

!macroend
!insertmacro INSTALLED_FILES_REMOVAL ""
!insertmacro INSTALLED_FILES_REMOVAL "un."
