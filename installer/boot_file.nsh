; The boot file of a version: the launcher's only configuration once the switch
; (update_mode.nsh) has moved it over the installation's. It names the version's folder:
; install_dir is its lib folder (where Java runs and the class path is found), jrehome its
; runtime. Its 8 bits are the folder's ISO 8859-1 bytes (folder_rules.nsh refuses any
; other folder). Included by corvane.nsi after folder_rules.nsh, class_archive.nsh and
; splash.nsh, whose options make up default_options after the shipper's JAVA_OPTIONS
; (makensis -DJAVA_OPTIONS=..., optional), and before update_mode.nsh; the archive's
; comment ends the file.

!ifdef CLASS_ARCHIVE | SPLASH_FOLDER | UPDATE_URL | JAVA_OPTIONS
; An option whose value is a path, quoted when the path has a blank: the runtime's
; command line is split at blanks.
; Usage: Push option / Push path / Call PathOption / Pop option-and-path
Function PathOption
    Exch $1  ; path
    Exch
    Exch $0  ; option
    Push $2
    ${StrStr} $2 $1 " "
    ${If} $2 != ""
        StrCpy $0 '$0"$1"'
    ${Else}
        StrCpy $0 "$0$1"
    ${EndIf}
    Pop $2
    Exch $0
    Exch
    Pop $1
FunctionEnd
!endif

Function WriteBootFile
    StrCpy $0 "# Written by the ${PRODUCT} setup for this folder.$\r$\n"
    ; The application's folder: the JVM's working folder, and the class path's base.
    StrCpy $0 "$0install_dir=${APPLICATION_FOLDER}$\r$\n"
!ifdef RUNTIME
    StrCpy $0 "$0jrehome=$VersionDir\jre$\r$\n"
!endif
    StrCpy $0 "$0lib-classpath=${APPLICATION_CLASSPATH}$\r$\n"
!ifdef JAVA_OPTIONS
    ; The shipper's runtime options come first: the archive is recorded with them too.
    Push "${JAVA_OPTIONS}"
    Call InstallationOptions
    Pop $1
    ${If} $ClassArchiveOptions != ""
        StrCpy $1 "$1 $ClassArchiveOptions"
    ${EndIf}
!else
    StrCpy $1 $ClassArchiveOptions
!endif
    ${If} $SplashOption != ""
        ${If} $1 != ""
            StrCpy $1 "$1 "
        ${EndIf}
        StrCpy $1 "$1$SplashOption"
    ${EndIf}
!ifdef UPDATE_URL
    ; Where the application's updater finds what it needs for this installation.
    Push "-Dcorvane.update="
    Push "$VersionDir\update.properties"
    Call PathOption
    Pop $2
    ${If} $1 != ""
        StrCpy $1 "$1 "
    ${EndIf}
    StrCpy $1 "$1$2"
!endif
    ${If} $1 != ""
        StrCpy $0 "$0default_options=$1$\r$\n"
    ${EndIf}
    StrCpy $0 "$0$ClassArchiveComment"
    ClearErrors
    FileOpen $1 "$VersionDir\corvane.boot" w
    ${If} ${Errors}
        Abort "Cannot write $VersionDir\corvane.boot"
    ${EndIf}
    Push $0
    Push $1
    Call Latin1Bytes
    Pop $0
    FileClose $1
    !insertmacro INSTALLED_FILE "${VERSION_FOLDER}\corvane.boot"
FunctionEnd

!ifdef CLASS_ARCHIVE
; The Java command line that the launcher builds from the version's boot file with these
; options in default_options: the training start runs the version's runtime with it
; directly, so that it records what later starts use while the version that runs (and
; holds this session's launcher mutex) keeps running.
; Usage: Push options / Call VersionJavaCommand / Pop command
!define MEMORYSTATUS_SIZE 56
Function VersionJavaCommand
    Exch $0
    Push $1
    Push $2
    Push $3
!ifdef JAVA_OPTIONS
    Push "${JAVA_OPTIONS}"
    Call InstallationOptions
    Pop $1
    StrCpy $0 "$1 $0"
!endif
    ; The launcher's heap limit: a quarter of the memory, 96 to 128 MiB, unless given.
    ${StrStr} $1 $0 "-Xmx"
    ${If} $1 == ""
        System::Call '*(i ${MEMORYSTATUS_SIZE}, i, l, l, l, l, l, l) p.r2'
        System::Call 'kernel32::GlobalMemoryStatus(p r2)'
        System::Call '*$2(i, i, l .r1)'
        System::Free $2
        System::Int64Op $1 / 4194304
        Pop $1
        ${If} $1 L< 96
            StrCpy $1 96
        ${ElseIf} $1 L> 128
            StrCpy $1 128
        ${EndIf}
        StrCpy $0 "$0 -Xmx$1m"
    ${EndIf}
!ifdef DATA_FOLDER_OPTION
    StrCpy $0 "$0 ${DATA_FOLDER_OPTION}"
!endif
    ; Each class path entry quoted under the version's lib folder.
    StrCpy $1 "${APPLICATION_CLASSPATH}"
    StrCpy $2 ""
    ${Do}
        ${StrStr} $3 $1 ";"
        ${If} $2 != ""
            StrCpy $2 "$2;"
        ${EndIf}
        ${If} $3 == ""
            StrCpy $2 '$2"${APPLICATION_FOLDER}\$1"'
            ${Break}
        ${EndIf}
        StrLen $3 $3
        StrCpy $3 $1 -$3
        StrCpy $2 '$2"${APPLICATION_FOLDER}\$3"'
        StrLen $3 $3
        IntOp $3 $3 + 1
        StrCpy $1 $1 "" $3
    ${Loop}
    StrCpy $0 '"$VersionDir\jre\bin\javaw" $0 -classpath $2 ${MAIN_CLASS}'
    Pop $3
    Pop $2
    Pop $1
    Exch $0
FunctionEnd
!endif
