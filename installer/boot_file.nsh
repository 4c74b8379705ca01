; The boot file written for the folder the user chose: the launcher's only
; configuration. Its 8 bits are the folder's ISO 8859-1 bytes (folder_rules.nsh
; refuses any other folder). Included by corvane.nsi after folder_rules.nsh, class_archive.nsh
; and splash.nsh, whose options make up default_options after the shipper's JAVA_OPTIONS
; (makensis -DJAVA_OPTIONS=..., optional); the archive's comment ends the file.
; The training start that records the archive shows no splash: nothing of it is to be seen.

!ifdef CLASS_ARCHIVE | SPLASH_FOLDER | JAVA_OPTIONS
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
    Pop $1
    Exch $0
FunctionEnd
!endif

Function WriteBootFile
    StrCpy $0 "# Written by the ${PRODUCT} setup for this folder.$\r$\n"
    ; The application's folder: the JVM's working folder, and the class path's base.
    StrCpy $0 "$0install_dir=${APPLICATION_FOLDER}$\r$\n"
!ifdef RUNTIME
    StrCpy $0 "$0jrehome=$INSTDIR\jre$\r$\n"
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
    ${AndIf} $ClassArchiveRecording != true
        ${If} $1 != ""
            StrCpy $1 "$1 "
        ${EndIf}
        StrCpy $1 "$1$SplashOption"
    ${EndIf}
    ${If} $1 != ""
        StrCpy $0 "$0default_options=$1$\r$\n"
    ${EndIf}
    StrCpy $0 "$0$ClassArchiveComment"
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
