; Whether the launcher will find a Java runtime, for a setup that bundles none. The
; launcher then starts the bare "javaw", which the system's program search looks for
; in the launcher's own folder, the version's lib folder (its working folder), the
; system folders and PATH; the setup looks there the same way, once the files are in
; place. When it finds none it says so, before the first start fails with no more than
; "CreateProcess failed (2)": on a page after the installation, in the details, and in
; <version's folder>\setup.log for a silent setup. "Run" on the Finish page is then unticked.
;
; Included by corvane.nsi after its languages and installed_files.nsh (the log is
; listed with the version's files). Used there: CheckJavaRuntime after the
; version's files are written, ShowJavaMissingPage as a page after the installation's,
; ShowFinishPage for the Finish page.

!define SETUP_LOG "setup.log"

Var JavaMissing  ; 1 when no javaw.exe was found

LangString JavaMissingTitle ${LANG_ENGLISH} "Java Runtime Needed"
LangString JavaMissingTitle ${LANG_GERMAN} "Java-Laufzeitumgebung benötigt"
LangString JavaMissingSubtitle ${LANG_ENGLISH} "${PRODUCT} cannot start without one."
LangString JavaMissingSubtitle ${LANG_GERMAN} "Ohne sie kann ${PRODUCT} nicht starten."
LangString JavaMissingText ${LANG_ENGLISH} \
    "${PRODUCT} is installed, but it runs on Java, and no Java runtime was found on this computer: there is no javaw.exe in the system folders or in the folders of the PATH.$\r$\n$\r$\nPlease install a Java runtime for 64-bit Windows, Java 11 or later, and let its setup add it to the PATH. Then start ${PRODUCT}."
LangString JavaMissingText ${LANG_GERMAN} \
    "${PRODUCT} ist installiert, läuft aber mit Java, und auf diesem Computer wurde keine Java-Laufzeitumgebung gefunden: In den Systemordnern und den Ordnern des PATH liegt kein javaw.exe.$\r$\n$\r$\nBitte installieren Sie eine Java-Laufzeitumgebung für 64-Bit-Windows, Java 11 oder neuer, und lassen Sie sie von ihrer Installation in den PATH eintragen. Starten Sie dann ${PRODUCT}."

!ifdef RUNTIME

Function CheckJavaRuntime
    StrCpy $JavaMissing 0
FunctionEnd

!else

Function CheckJavaRuntime
    StrCpy $JavaMissing 0
    ReadEnvStr $0 PATH
    StrCpy $0 "$INSTDIR\bin;$VersionDir\lib;$SYSDIR;$WINDIR;$0"
    System::Call 'kernel32::SearchPathW(w r0, w "javaw.exe", p 0, i ${NSIS_MAX_STRLEN}, w .r1, p 0) i.r2'
    ${If} $2 <> 0
        DetailPrint "Java: $1"
        Return
    ${EndIf}
    StrCpy $JavaMissing 1
    DetailPrint "$(JavaMissingTitle): $(JavaMissingText)"
    ; UTF-16 with its byte order mark, as Notepad reads it in any language.
    FileOpen $0 "$VersionDir\${SETUP_LOG}" w
    FileWriteUTF16LE /BOM $0 "$(JavaMissingTitle)$\r$\n$\r$\n$(JavaMissingText)$\r$\n"
    FileClose $0
    !insertmacro INSTALLED_FILE "${VERSION_FOLDER}\${SETUP_LOG}"
FunctionEnd

!endif

Function ShowJavaMissingPage
    ${If} $JavaMissing != 1
        Abort
    ${EndIf}
    !insertmacro MUI_HEADER_TEXT "$(JavaMissingTitle)" "$(JavaMissingSubtitle)"
    nsDialogs::Create 1018
    Pop $0
    ${NSD_CreateLabel} 0 0 100% 100% "$(JavaMissingText)"
    Pop $0
    nsDialogs::Show
FunctionEnd

; After the installation there is no way back: a page between it and the Finish page
; would otherwise give the Finish page a Back button.
Function ShowFinishPage
    GetDlgItem $0 $HWNDPARENT 3
    EnableWindow $0 0
    ${If} $JavaMissing == 1
        ${NSD_Uncheck} $mui.FinishPage.Run
    ${EndIf}
FunctionEnd
