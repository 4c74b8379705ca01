; The boot file written for the folder the user chose: the launcher's only
; configuration. Its 8 bits are the folder's ISO 8859-1 bytes (folder_rules.nsh
; refuses any other folder). Included by corvane.nsi after folder_rules.nsh and class_archive.nsh,
; whose lines end the file.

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
