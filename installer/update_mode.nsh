; A new version beside the one that runs, then one switch. Every installation takes this
; path: the version's files go into app\<version>\ (lib, jre, splash, its archive, its own
; boot file, update.properties), which no start reads yet; then the boot file of the
; installation is replaced in one step by that version's, and every start after that runs
; the new version while a running one keeps its folder. Whatever stops the setup before
; the switch leaves the old boot file, which names the old version's folder, untouched.
; After the switch: installation.ini, the launcher, the uninstaller, the entry in the
; list of installed programs; the version that ran before is kept for a step back
; (uninstall.exe /StepBack), older ones go once none of their files is in use.
;
; Options: /Update (silent, from the application's updater: the shortcuts stay as they
; are), /Restart (after the switch, wait until this session runs no launcher of the
; product, then start it as the user).
;
; Included by corvane.nsi after running_check.nsh (SESSION_MUTEX), installed_files.nsh,
; boot_file.nsh and run_as_user.nsh.

!define INSTALLATION_RECORD "installation.ini"
!define RECORD_SECTION "Installation"
!define RESTART_WAIT_SECONDS 60
!define EXIT_FOLDER_NOT_OURS 6
!define EXIT_NO_STEP_BACK 7

Var UpdateMode       ; 1 with /Update
Var RestartAfter     ; 1 with /Restart
Var RunningVersion   ; what the boot file names now: a version, "" for none, "." for a
                     ; folder of today's earlier layout (files loose in lib, jre, splash)
Var KeptVersion      ; the version kept for a step back

LangString FolderNotOurs ${LANG_ENGLISH} \
    "This folder holds files that ${PRODUCT} did not put there. ${PRODUCT} is installed only into an empty folder or into a folder of its own, so that uninstalling it removes nothing of yours."
LangString FolderNotOurs ${LANG_GERMAN} \
    "Dieser Ordner enthält Dateien, die nicht von ${PRODUCT} stammen. ${PRODUCT} wird nur in einen leeren Ordner oder einen eigenen Ordner installiert, damit beim Deinstallieren nichts von Ihnen entfernt wird."
LangString UseOwnFolder ${LANG_ENGLISH} "Install into $0 instead?"
LangString UseOwnFolder ${LANG_GERMAN} "Stattdessen in $0 installieren?"

Function ReadUpdateOptions
    StrCpy $UpdateMode 0
    StrCpy $RestartAfter 0
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/Update" $1
    ${IfNot} ${Errors}
        StrCpy $UpdateMode 1
    ${EndIf}
    ClearErrors
    ${GetOptions} $0 "/Restart" $1
    ${IfNot} ${Errors}
        StrCpy $RestartAfter 1
    ${EndIf}
FunctionEnd

; The version the installation's boot file names, from its install_dir: $RunningVersion.
Function ReadRunningVersion
    StrCpy $RunningVersion ""
    ClearErrors
    FileOpen $1 "$INSTDIR\corvane.boot" r
    ${If} ${Errors}
        Return
    ${EndIf}
    StrCpy $2 ""
    ${Do}
        ClearErrors
        FileRead $1 $0
        ${If} ${Errors}
            ${Break}
        ${EndIf}
        ${TrimNewLines} $0 $0
        StrCpy $3 $0 12
        ${If} $3 == "install_dir="
            StrCpy $2 $0 "" 12
        ${EndIf}
    ${Loop}
    FileClose $1
    ${If} $2 == $INSTDIR
        StrCpy $RunningVersion "."
        Return
    ${EndIf}
    StrLen $3 "$INSTDIR\app\"
    StrCpy $4 $2 $3
    ${If} $4 != "$INSTDIR\app\"
        Return
    ${EndIf}
    StrCpy $2 $2 "" $3
    StrCpy $4 $2 -4
    StrCpy $5 $2 "" -4
    ${If} $5 == "\lib"
        StrCpy $RunningVersion $4
    ${EndIf}
FunctionEnd

; The folder is this product's (an installation of this setup's, or of today's earlier
; layout recorded as this scope's), empty, or not there yet: anything else is someone's
; and refused, since the installation would mix its files with theirs. Gives 1 or 0.
Function FolderIsOursOrEmpty
    Push $0
    Push $1
    ${If} ${FileExists} "$INSTDIR\${INSTALLED_FILES_LIST}"
    ${OrIfNot} ${FileExists} "$INSTDIR\*"
        StrCpy $0 1
        Goto done
    ${EndIf}
    ReadRegStr $1 SHCTX "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $1 == $INSTDIR
    ${AndIf} ${FileExists} "$INSTDIR\uninstall.exe"
        Call ReadRunningVersion
        StrCpy $0 1
        ${If} $RunningVersion == "."
            Goto done
        ${EndIf}
    ${EndIf}
    ; Empty: nothing but "." and "..".
    ClearErrors
    FindFirst $1 $0 "$INSTDIR\*"
    ${DoUntil} ${Errors}
        ${If} $0 != "."
        ${AndIf} $0 != ".."
            StrCpy $0 0
            ${Break}
        ${EndIf}
        FindNext $1 $0
    ${Loop}
    FindClose $1
    ${If} $0 != 0
        StrCpy $0 1
    ${EndIf}
    done:
    Pop $1
    Exch $0
FunctionEnd

; On the folder page: a folder of someone else's is offered with a folder of the
; product's own inside it.
Function LeaveFolderOfOthers
    Call FolderIsOursOrEmpty
    Pop $0
    ${If} $0 = 1
        Return
    ${EndIf}
    StrCpy $0 "$INSTDIR\${PRODUCT}"
    MessageBox MB_YESNO|MB_ICONEXCLAMATION "$INSTDIR$\r$\n$\r$\n$(FolderNotOurs)$\r$\n$\r$\n$(UseOwnFolder)" IDNO refused
    StrCpy $INSTDIR $0
    ; The page takes the folder from its field once this function returns.
    FindWindow $1 "#32770" "" $HWNDPARENT
    GetDlgItem $1 $1 1019
    SendMessage $1 ${WM_SETTEXT} 0 "STR:$INSTDIR"
    Call FolderIsOursOrEmpty
    Pop $0
    ${If} $0 = 1
        Return
    ${EndIf}
    refused:
    Abort
FunctionEnd

; For /D=, before anything is written: silently an exit code, with pages a box.
Function RefuseFolderOfOthers
    Call FolderIsOursOrEmpty
    Pop $0
    ${If} $0 = 1
        Return
    ${EndIf}
    MessageBox MB_OK|MB_ICONSTOP "$(CannotInstallInto)$\r$\n$INSTDIR$\r$\n$\r$\n$(FolderNotOurs)" /SD IDOK
    SetErrorLevel ${EXIT_FOLDER_NOT_OURS}
    Quit
FunctionEnd

; A version is reinstalled over its own files only while nothing runs: asked before the
; pages, for the folder the setup starts with (and again in PrepareVersionFolder).
Function RefuseReinstallWhileRunning
    Call ReadRunningVersion
    ${If} $RunningVersion == "${VERSION}"
        Call RefuseWhileApplicationRuns
    ${EndIf}
FunctionEnd

; Before the version's files are written: the version that runs now, the one kept for a
; step back, and a folder of this version left from before (a reinstallation, or a run
; that was stopped), whose files go first. The version that runs is reinstalled only
; while nothing runs.
Function PrepareVersionFolder
    StrCpy $VersionDir "$INSTDIR\${VERSION_FOLDER}"
    Call ReadRunningVersion
    ReadINIStr $KeptVersion "$INSTDIR\${INSTALLATION_RECORD}" "${RECORD_SECTION}" "previous"
    ${If} $RunningVersion != ""
    ${AndIf} $RunningVersion != "."
    ${AndIf} $RunningVersion != "${VERSION}"
        StrCpy $KeptVersion $RunningVersion
    ${EndIf}
    ${If} $KeptVersion == "${VERSION}"
        StrCpy $KeptVersion ""
    ${EndIf}
    ${If} ${FileExists} "$VersionDir\*"
        ${If} $RunningVersion == "${VERSION}"
            Call RefuseWhileApplicationRuns
        ${Else}
            StrCpy $ListBase $INSTDIR
            Push "$VersionDir\${INSTALLED_FILES_LIST}"
            Call ListedFileInUse
            Pop $0
            ${If} $0 = 1
                Call RefuseWhileApplicationRuns
            ${EndIf}
        ${EndIf}
        StrCpy $ListBase $INSTDIR
        Push "$VersionDir\${INSTALLED_FILES_LIST}"
        Call RemoveListedFiles
    ${EndIf}
    ; The earlier layout's files, listed while its boot file still names them.
    ${If} $RunningVersion == "."
        Call ListEarlierLayout
    ${EndIf}
    CreateDirectory $VersionDir
    ClearErrors
    FileOpen $InstalledFiles "$VersionDir\${INSTALLED_FILES_LIST}" w
    ${If} ${Errors}
        Abort "Cannot write $VersionDir\${INSTALLED_FILES_LIST}"
    ${EndIf}
    FileWriteUTF16LE /BOM $InstalledFiles ""
FunctionEnd

!ifdef UPDATE_URL
; Writes a text as UTF-8 to an open file.
; Usage: Push handle / Push text / Call WriteUtf8
Function WriteUtf8
    Exch $1  ; text
    Exch
    Exch $0  ; handle
    Push $2
    Push $3
    System::Call 'kernel32::WideCharToMultiByte(i 65001, i 0, w r1, i -1, p 0, i 0, p 0, p 0) i.r2'
    System::Alloc $2
    Pop $3
    System::Call 'kernel32::WideCharToMultiByte(i 65001, i 0, w r1, i -1, p r3, i r2, p 0, p 0)'
    IntOp $2 $2 - 1
    System::Call 'kernel32::WriteFile(p r0, p r3, i r2, *i 0, p 0)'
    System::Free $3
    Pop $3
    Pop $2
    Pop $0
    Pop $1
FunctionEnd

; What the application's updater needs for this installation (UTF-8, key=value).
Function WriteUpdateProperties
    StrCpy $2 "true"
!ifdef UPDATE_MACHINE_OFF
    ${If} $InstallScope == "machine"
        StrCpy $2 "false"
    ${EndIf}
!endif
    StrCpy $0 "# Written by the ${PRODUCT} setup for this installation.$\r$\n"
    StrCpy $0 "$0product=${INSTANCE_GUID}$\r$\nversion=${VERSION}$\r$\n"
    StrCpy $0 "$0feed=${UPDATE_URL}$\r$\npublicKey=${UPDATE_PUBLIC_KEY}$\r$\n"
    StrCpy $0 "$0scope=$InstallScope$\r$\nfolder=$INSTDIR$\r$\nselfUpdate=$2$\r$\n"
    ClearErrors
    FileOpen $1 "$VersionDir\update.properties" w
    ${If} ${Errors}
        Abort "Cannot write $VersionDir\update.properties"
    ${EndIf}
    Push $1
    Push $0
    Call WriteUtf8
    FileClose $1
    !insertmacro INSTALLED_FILE "${VERSION_FOLDER}\update.properties"
FunctionEnd
!else
Function WriteUpdateProperties
FunctionEnd
!endif

; The switch: the version's boot file copied beside the installation's, whole, then moved
; over it in one step. Before it nothing that a start reads has changed.
Function SwitchBootFile
    FileClose $InstalledFiles
!ifdef FAIL_BEFORE_SWITCH
    ; A test's stand-in for an update that breaks before the switch.
    Abort "Stopped before the switch on purpose"
!endif
    ClearErrors
    CopyFiles /SILENT "$VersionDir\corvane.boot" "$INSTDIR\corvane.boot.new"
    ${If} ${Errors}
        Abort "Cannot write $INSTDIR\corvane.boot.new"
    ${EndIf}
    Push "$INSTDIR\corvane.boot.new"
    Push "$INSTDIR\corvane.boot"
    Call ReplaceFile
    Pop $0
    ${If} $0 != 1
        Delete "$INSTDIR\corvane.boot.new"
        Abort "Cannot replace $INSTDIR\corvane.boot"
    ${EndIf}
    DetailPrint "${PRODUCT} ${VERSION} starts from $VersionDir"
FunctionEnd

Function WriteInstallationRecord
    WriteINIStr "$INSTDIR\${INSTALLATION_RECORD}" "${RECORD_SECTION}" "scope" $InstallScope
    WriteINIStr "$INSTDIR\${INSTALLATION_RECORD}" "${RECORD_SECTION}" "version" "${VERSION}"
    WriteINIStr "$INSTDIR\${INSTALLATION_RECORD}" "${RECORD_SECTION}" "previous" $KeptVersion
    FlushINI "$INSTDIR\${INSTALLATION_RECORD}"
FunctionEnd

; The launcher, replaced without breaking one that runs: a running program's file cannot
; be replaced, but it can be renamed; the renamed one is removed by a later setup once it
; has ended. Gives in $0 the renamed file's path relative to the folder, or "".
; The launcher is written by a function, after the switch, and File there counts toward no
; section's size: its size is counted in the application's section (ADD_LAUNCHER_SIZE).
!tempfile LAUNCHER_SIZE_NSH
!system 'stat -c "!define LAUNCHER_BYTES %s" "${LAUNCHER}" > "${LAUNCHER_SIZE_NSH}"' = 0
!include "${LAUNCHER_SIZE_NSH}"
!delfile "${LAUNCHER_SIZE_NSH}"
!define /math LAUNCHER_WHOLE_KB ${LAUNCHER_BYTES} / 1024
!define /math LAUNCHER_KB ${LAUNCHER_WHOLE_KB} + 1
!macro ADD_LAUNCHER_SIZE
    AddSize ${LAUNCHER_KB}
!macroend

Function InstallLauncher
    StrCpy $0 ""
    SetOutPath "$INSTDIR\bin"
    File "/oname=corvane.exe.new" "${LAUNCHER}"
    System::Call 'kernel32::MoveFileExW(w "$INSTDIR\bin\corvane.exe.new", w "$INSTDIR\bin\corvane.exe", i ${MOVEFILE_REPLACE_EXISTING}|${MOVEFILE_WRITE_THROUGH}) i.r1'
    ${If} $1 <> 0
        Return
    ${EndIf}
    System::Call 'kernel32::GetTickCount() i.r1'
    IntFmt $1 "%08X" $1
    ClearErrors
    Rename "$INSTDIR\bin\corvane.exe" "$INSTDIR\bin\corvane.exe.$1.old"
    ${If} ${Errors}
        Abort "Cannot set aside $INSTDIR\bin\corvane.exe"
    ${EndIf}
    StrCpy $0 "bin\corvane.exe.$1.old"
    Push "$INSTDIR\bin\corvane.exe.new"
    Push "$INSTDIR\bin\corvane.exe"
    Call ReplaceFile
    Pop $1
    ${If} $1 != 1
        Abort "Cannot replace $INSTDIR\bin\corvane.exe"
    ${EndIf}
FunctionEnd

; The files of today's earlier layout, as its setup wrote them, listed for removal:
; the jars its boot file names, its runtime, splash, archive and log. Called before the
; version's own list is opened, while the boot file is the earlier one.
Var LegacyList
Function ListEarlierLayout
    InitPluginsDir
    StrCpy $LegacyList "$PLUGINSDIR\earlier-layout.txt"
    FileOpen $InstalledFiles $LegacyList w
    FileWriteUTF16LE /BOM $InstalledFiles ""
    ClearErrors
    FileOpen $1 "$INSTDIR\corvane.boot" r
    ${Do}
        ClearErrors
        FileRead $1 $0
        ${If} ${Errors}
            ${Break}
        ${EndIf}
        ${TrimNewLines} $0 $0
        StrCpy $2 $0 14
        ${If} $2 == "lib-classpath="
            StrCpy $0 $0 "" 14
            ${Do}
                ${StrStr} $2 $0 ";"
                StrLen $3 $2
                StrCpy $4 $0 -$3
                ${If} $3 = 0
                    StrCpy $4 $0
                ${EndIf}
                ${If} $4 != ""
                    !insertmacro INSTALLED_FILE $4
                ${EndIf}
                ${If} $2 == ""
                    ${Break}
                ${EndIf}
                StrCpy $0 $2 "" 1
            ${Loop}
        ${EndIf}
    ${Loop}
    FileClose $1
    ${If} ${FileExists} "$INSTDIR\jre\*"
        Push "jre"
        Call RecordFolderFiles
    ${EndIf}
    ${If} ${FileExists} "$INSTDIR\splash\*"
        Push "splash"
        Call RecordFolderFiles
    ${EndIf}
    !insertmacro INSTALLED_FILE "corvane.jsa"
    !insertmacro INSTALLED_FILE "corvane.aot"
    !insertmacro INSTALLED_FILE "${SETUP_LOG}"
    FileClose $InstalledFiles
FunctionEnd

; After the switch: the list of the folder's top, with the files still to be removed that
; are in use (all of an earlier layout's or none, so that a version that runs keeps all
; its files); then the versions nothing uses any more, but the one kept.
; $0: a launcher set aside by InstallLauncher, or "".
Function RemoveWhatIsNoLongerUsed
    StrCpy $ListBase $INSTDIR
    StrCpy $5 $0
    FileOpen $6 "$INSTDIR\${INSTALLED_FILES_LIST}.new" w
    FileWriteUTF16LE /BOM $6 ""
    FileWriteUTF16LE $6 "bin\corvane.exe$\r$\nuninstall.exe$\r$\ncorvane.boot$\r$\n${INSTALLATION_RECORD}$\r$\n"
    ${If} $5 != ""
        FileWriteUTF16LE $6 "$5$\r$\n"
    ${EndIf}
    ; What the list of the top held but these, or the earlier layout's files.
    StrCpy $7 "$INSTDIR\${INSTALLED_FILES_LIST}"
    ${If} $RunningVersion == "."
        StrCpy $7 $LegacyList
    ${EndIf}
    Push $7
    Call ListedFileInUse
    Pop $8
    ${If} $8 = 0
    ${AndIf} $RunningVersion == "."
        Push "$INSTDIR\jre\"
        Call ProcessRunsFrom
        Pop $8
    ${EndIf}
    ClearErrors
    FileOpen $1 $7 r
    ${IfNot} ${Errors}
        ${Do}
            !insertmacro READ_LISTED_LINE $1
            ${If} ${Errors}
                ${Break}
            ${EndIf}
            ${If} $0 == ""
            ${OrIf} $0 == "bin\corvane.exe"
            ${OrIf} $0 == "uninstall.exe"
            ${OrIf} $0 == "corvane.boot"
            ${OrIf} $0 == "${INSTALLATION_RECORD}"
            ${OrIf} $0 == $5
                ${Continue}
            ${EndIf}
            ${If} $8 = 0
                Push $0
                Call RemoveListedFile
            ${EndIf}
            ${If} ${FileExists} "$INSTDIR\$0"
                FileWriteUTF16LE $6 "$0$\r$\n"
            ${EndIf}
        ${Loop}
        FileClose $1
    ${EndIf}
    FileClose $6
    Push "$INSTDIR\${INSTALLED_FILES_LIST}.new"
    Push "$INSTDIR\${INSTALLED_FILES_LIST}"
    Call ReplaceFile
    Pop $0

    StrCpy $R8 "${VERSION}"
    StrCpy $R9 $KeptVersion
    Push $INSTDIR
    Call RemoveVersionFolders
FunctionEnd

; With /Restart: once this session runs no launcher of the product (the updated
; application has ended), the launcher is started as the user, never with the setup's
; rights (run_as_user.nsh).
Function RestartWhenAsked
    ${If} $RestartAfter != 1
        Return
    ${EndIf}
    StrCpy $1 0
    ${Do}
        System::Call 'kernel32::OpenMutexW(i 0x00100000, i 0, w "${SESSION_MUTEX}") p.r0'
        ${If} $0 P= 0
            ${Break}
        ${EndIf}
        System::Call 'kernel32::CloseHandle(p r0)'
        ${If} $1 >= ${RESTART_WAIT_SECONDS}0
            DetailPrint "${PRODUCT} still runs: not restarted"
            Return
        ${EndIf}
        Sleep 100
        IntOp $1 $1 + 1
    ${Loop}
    Call RunApplicationAsUser
FunctionEnd

; uninstall.exe /StepBack: the boot file of the version kept is moved over the
; installation's, and the two change places, so that a second step back returns.
Function un.StepBack
    ReadINIStr $1 "$INSTDIR\${INSTALLATION_RECORD}" "${RECORD_SECTION}" "previous"
    ReadINIStr $2 "$INSTDIR\${INSTALLATION_RECORD}" "${RECORD_SECTION}" "version"
    ${If} $1 == ""
    ${OrIfNot} ${FileExists} "$INSTDIR\app\$1\corvane.boot"
        DetailPrint "No earlier version to return to"
        SetErrorLevel ${EXIT_NO_STEP_BACK}
        Quit
    ${EndIf}
    ClearErrors
    CopyFiles /SILENT "$INSTDIR\app\$1\corvane.boot" "$INSTDIR\corvane.boot.new"
    ${IfNot} ${Errors}
        Push "$INSTDIR\corvane.boot.new"
        Push "$INSTDIR\corvane.boot"
        Call un.ReplaceFile
        Pop $0
    ${Else}
        StrCpy $0 0
    ${EndIf}
    ${If} $0 != 1
        Delete "$INSTDIR\corvane.boot.new"
        SetErrorLevel 2
        Quit
    ${EndIf}
    WriteINIStr "$INSTDIR\${INSTALLATION_RECORD}" "${RECORD_SECTION}" "version" $1
    WriteINIStr "$INSTDIR\${INSTALLATION_RECORD}" "${RECORD_SECTION}" "previous" $2
    FlushINI "$INSTDIR\${INSTALLATION_RECORD}"
    WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" $1
    SetErrorLevel 0
    Quit
FunctionEnd
