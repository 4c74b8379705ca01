; The product's document types, registered the way Explorer, "Open with" and Settings'
; Default apps read them. Opening such a document starts the launcher with -I and its
; path. Everything goes under SHCTX: the machine's keys, or the user's, which Windows
; puts before the machine's for that user; never through HKEY_CLASSES_ROOT, whose
; writes land in the machine's. Included by corvane.nsi after its languages and
; install_scope.nsh; DOCUMENT_TYPES is the include that cmake/CorvaneInstaller.cmake
; writes from the product's types (descriptions, FOR_EACH_DOCUMENT_TYPE).
;
; For each type:
;   Software\Classes\<Class>                      its description, DefaultIcon, and the
;                                                 open verb with MultiSelectModel=Player
;                                                 (a legacy verb keeps "Open" for up to 100
;                                                 selected documents; the default model,
;                                                 Document, hides it beyond 15)
;   Software\Classes\<.ext>\OpenWithProgids       <Class> (no data): "Open with" lists it
;                                                 whoever owns the extension
;   Software\Classes\<.ext>  (default)            <Class>, only when no other program owns it
;   <Capabilities>\FileAssociations               <.ext> = <Class>
; and once: the application's Capabilities and its entry in RegisteredApplications, which
; make Default apps list it. The user's own choice (Explorer's FileExts\<.ext>\UserChoice)
; is protected by Windows and never written: an extension that another program owns is
; left to it and named at the end, with the way to change it.
!include "${DOCUMENT_TYPES}"

!define CLASSES_KEY "Software\Classes"
!define CAPABILITIES_KEY "Software\${PUBLISHER}\${PRODUCT}\Capabilities"
!define REGISTERED_APPLICATIONS_KEY "Software\RegisteredApplications"
!define FILE_EXTS_KEY "Software\Microsoft\Windows\CurrentVersion\Explorer\FileExts"
!define OPEN_COMMAND '"$INSTDIR\bin\corvane.exe" -I "%1"'

Var ExtensionsOwnedElsewhere  ; ".a, .b": left to the programs that open them now

LangString ApplicationDescription ${LANG_ENGLISH} "Opens ${DOCUMENT_EXTENSIONS} documents."
LangString ApplicationDescription ${LANG_GERMAN} "Öffnet ${DOCUMENT_EXTENSIONS}-Dokumente."
LangString ExtensionsOwnedElsewhere ${LANG_ENGLISH} \
    "Another program opens $ExtensionsOwnedElsewhere documents on this computer, and ${PRODUCT} left it so. To open them with ${PRODUCT}, choose it in Settings → Apps → Default apps."
LangString ExtensionsOwnedElsewhere ${LANG_GERMAN} \
    "Ein anderes Programm öffnet auf diesem Computer $ExtensionsOwnedElsewhere-Dokumente, und ${PRODUCT} hat das so gelassen. Um sie mit ${PRODUCT} zu öffnen, wählen Sie es unter Einstellungen → Apps → Standard-Apps."
LangString InstalledText ${LANG_ENGLISH} "${PRODUCT} has been installed on your computer."
LangString InstalledText ${LANG_GERMAN} "${PRODUCT} wurde auf Ihrem Computer installiert."

; $R0 the extension, $R1 our class: $R2 = 1 when another program owns the extension for
; this user: the user's choice in Explorer, the user's classes or the machine's name
; another class. Our own class (this or the other scope's installation) is no other's.
Function DocumentExtensionOwnedElsewhere
    StrCpy $R2 0
    ReadRegStr $0 HKCU "${FILE_EXTS_KEY}\$R0\UserChoice" "ProgId"
    ReadRegStr $1 HKCU "${CLASSES_KEY}\$R0" ""
    ReadRegStr $2 HKLM "${CLASSES_KEY}\$R0" ""
    ${If} $0 != ""
    ${AndIf} $0 != $R1
        StrCpy $R2 1
    ${ElseIf} $1 != ""
    ${AndIf} $1 != $R1
        StrCpy $R2 1
    ${ElseIf} $2 != ""
    ${AndIf} $2 != $R1
        StrCpy $R2 1
    ${EndIf}
FunctionEnd

; The extension's default goes to our class unless another program owns it; then the
; extension is added to those named at the end.
Function TakeFreeDocumentExtension
    Call DocumentExtensionOwnedElsewhere
    ${If} $R2 == 1
        DetailPrint "$R0: left to the program that opens it now"
        ${If} $ExtensionsOwnedElsewhere == ""
            StrCpy $ExtensionsOwnedElsewhere $R0
        ${Else}
            StrCpy $ExtensionsOwnedElsewhere "$ExtensionsOwnedElsewhere, $R0"
        ${EndIf}
    ${Else}
        WriteRegStr SHCTX "${CLASSES_KEY}\$R0" "" $R1
    ${EndIf}
FunctionEnd

!macro REGISTER_ONE_DOCUMENT_TYPE N EXTENSION CLASS ICON_NAME PACKED_ICON
    !if "${PACKED_ICON}" == ""
        WriteRegStr SHCTX "${CLASSES_KEY}\${CLASS}\DefaultIcon" "" "$INSTDIR\bin\corvane.exe,0"
    !else
        CreateDirectory "$INSTDIR\icons"
        File "/oname=$INSTDIR\icons\${ICON_NAME}" "${PACKED_ICON}"
        WriteRegStr SHCTX "${CLASSES_KEY}\${CLASS}\DefaultIcon" "" "$INSTDIR\icons\${ICON_NAME},0"
    !endif
    WriteRegStr SHCTX "${CLASSES_KEY}\${CLASS}" "" "$(DocumentDescription${N})"
    WriteRegStr SHCTX "${CLASSES_KEY}\${CLASS}\shell\open" "MultiSelectModel" "Player"
    WriteRegStr SHCTX "${CLASSES_KEY}\${CLASS}\shell\open\command" "" '${OPEN_COMMAND}'
    WriteRegNone SHCTX "${CLASSES_KEY}\${EXTENSION}\OpenWithProgids" "${CLASS}"
    WriteRegStr SHCTX "${CAPABILITIES_KEY}\FileAssociations" "${EXTENSION}" "${CLASS}"
    StrCpy $R0 "${EXTENSION}"
    StrCpy $R1 "${CLASS}"
    Call TakeFreeDocumentExtension
!macroend

Function RegisterDocumentType
    StrCpy $ExtensionsOwnedElsewhere ""
    WriteRegStr SHCTX "${CAPABILITIES_KEY}" "ApplicationName" "${PRODUCT}"
    WriteRegStr SHCTX "${CAPABILITIES_KEY}" "ApplicationDescription" "$(ApplicationDescription)"
    WriteRegStr SHCTX "${CAPABILITIES_KEY}" "ApplicationIcon" "$INSTDIR\bin\corvane.exe,0"
    !insertmacro FOR_EACH_DOCUMENT_TYPE REGISTER_ONE_DOCUMENT_TYPE
    WriteRegStr SHCTX "${REGISTERED_APPLICATIONS_KEY}" "${PRODUCT}" "${CAPABILITIES_KEY}"
    ; SHCNE_ASSOCCHANGED: Explorer shows the new icons without a restart.
    System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
    ${If} $ExtensionsOwnedElsewhere != ""
        DetailPrint "$(ExtensionsOwnedElsewhere)"
        ${If} ${Silent}
            Call LogExtensionsOwnedElsewhere
        ${EndIf}
    ${EndIf}
FunctionEnd

; A silent setup has no Finish page: the note goes into setup.log (java_check.nsh's),
; after what is there already, in UTF-16 with its byte order mark.
Function LogExtensionsOwnedElsewhere
    ${If} ${FileExists} "$INSTDIR\${SETUP_LOG}"
        FileOpen $0 "$INSTDIR\${SETUP_LOG}" a
        FileSeek $0 0 END
        FileWriteUTF16LE $0 "$\r$\n$(ExtensionsOwnedElsewhere)$\r$\n"
    ${Else}
        FileOpen $0 "$INSTDIR\${SETUP_LOG}" w
        FileWriteUTF16LE /BOM $0 "$(ExtensionsOwnedElsewhere)$\r$\n"
    ${EndIf}
    FileClose $0
FunctionEnd

; The Finish page names the extensions left to other programs in place of its closing
; line (the label has room for both sentences only).
Function ShowExtensionsOwnedElsewhere
    ${If} $ExtensionsOwnedElsewhere != ""
        SendMessage $mui.FinishPage.Text ${WM_SETTEXT} 0 "STR:$(InstalledText)$\r$\n$\r$\n$(ExtensionsOwnedElsewhere)"
    ${EndIf}
FunctionEnd

; Only what is ours goes: the extension's default when it still names our class, our
; entry among its OpenWithProgids, the key only when nothing else is left in it; the
; classes, capabilities and entry in RegisteredApplications. The user's choice stays.
!macro UNREGISTER_ONE_DOCUMENT_TYPE N EXTENSION CLASS ICON_NAME PACKED_ICON
    ReadRegStr $0 SHCTX "${CLASSES_KEY}\${EXTENSION}" ""
    ${If} $0 == "${CLASS}"
        DeleteRegValue SHCTX "${CLASSES_KEY}\${EXTENSION}" ""
    ${EndIf}
    DeleteRegValue SHCTX "${CLASSES_KEY}\${EXTENSION}\OpenWithProgids" "${CLASS}"
    StrCpy $R0 "${CLASSES_KEY}\${EXTENSION}\OpenWithProgids"
    Call un.DeleteKeyIfEmpty
    StrCpy $R0 "${CLASSES_KEY}\${EXTENSION}"
    Call un.DeleteKeyIfEmpty
    DeleteRegKey SHCTX "${CLASSES_KEY}\${CLASS}"
    !if "${PACKED_ICON}" != ""
        Delete "$INSTDIR\icons\${ICON_NAME}"
    !endif
!macroend

; $R0 a key under the scope's root, deleted only when it holds neither keys nor values:
; NSIS's DeleteRegKey /ifempty looks at keys only, and so does Wine's SHDeleteEmptyKey.
Function un.DeleteKeyIfEmpty
    ${If} $InstallScope == "user"
        StrCpy $5 0x80000001  ; HKEY_CURRENT_USER
    ${Else}
        StrCpy $5 0x80000002  ; HKEY_LOCAL_MACHINE
    ${EndIf}
    ; KEY_READ | KEY_WOW64_64KEY
    System::Call 'advapi32::RegOpenKeyExW(p r5, w r10, i 0, i 0x20119, *p .r6) i .r7'
    ${If} $7 <> 0
        Return
    ${EndIf}
    System::Call 'advapi32::RegQueryInfoKeyW(p r6, p 0, p 0, p 0, *i .r8, p 0, p 0, *i .r9, p 0, p 0, p 0, p 0) i .r7'
    System::Call 'advapi32::RegCloseKey(p r6)'
    ${If} $7 = 0
    ${AndIf} $8 = 0
    ${AndIf} $9 = 0
        DeleteRegKey SHCTX $R0
    ${EndIf}
FunctionEnd

!macro UNREGISTER_DOCUMENT_TYPE
    !insertmacro FOR_EACH_DOCUMENT_TYPE UNREGISTER_ONE_DOCUMENT_TYPE
    RMDir "$INSTDIR\icons"
    ReadRegStr $0 SHCTX "${REGISTERED_APPLICATIONS_KEY}" "${PRODUCT}"
    ${If} $0 == "${CAPABILITIES_KEY}"
        DeleteRegValue SHCTX "${REGISTERED_APPLICATIONS_KEY}" "${PRODUCT}"
    ${EndIf}
    DeleteRegKey SHCTX "${CAPABILITIES_KEY}"
    StrCpy $R0 "Software\${PUBLISHER}\${PRODUCT}"
    Call un.DeleteKeyIfEmpty
    StrCpy $R0 "Software\${PUBLISHER}"
    Call un.DeleteKeyIfEmpty
    System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
!macroend
