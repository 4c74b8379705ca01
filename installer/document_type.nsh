; The document type: opening such a document starts the launcher with -I and its
; path. Registered under SHCTX's Software\Classes: the machine's, or the user's,
; which Windows puts before the machine's for that user. Never through
; HKEY_CLASSES_ROOT, whose writes land in the machine's. Included by corvane.nsi
; after its languages and install_scope.nsh.

; The extension and the type's name in the registry come from cmake/product.cmake
; (CORVANE_DOCUMENT_EXTENSION; the name is the product's, as TinyNotes.Document); the
; description Explorer shows names the product, in the setup's language.
!define DOCUMENT_DESCRIPTION "$(DocumentDescription)"
LangString DocumentDescription ${LANG_ENGLISH} "${PRODUCT} document"
LangString DocumentDescription ${LANG_GERMAN} "${PRODUCT}-Dokument"
!define CLASSES_KEY "Software\Classes"

Function RegisterDocumentType
    WriteRegStr SHCTX "${CLASSES_KEY}\${DOCUMENT_EXTENSION}" "" "${DOCUMENT_CLASS}"
    WriteRegStr SHCTX "${CLASSES_KEY}\${DOCUMENT_CLASS}" "" "${DOCUMENT_DESCRIPTION}"
    WriteRegStr SHCTX "${CLASSES_KEY}\${DOCUMENT_CLASS}\DefaultIcon" "" "$INSTDIR\bin\corvane.exe,0"
    WriteRegStr SHCTX "${CLASSES_KEY}\${DOCUMENT_CLASS}\shell\open\command" "" '"$INSTDIR\bin\corvane.exe" -I "%1"'
    ; SHCNE_ASSOCCHANGED: Explorer shows the new icon without a restart.
    System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
FunctionEnd

; The extension stays with another program that has taken it over since.
!macro UNREGISTER_DOCUMENT_TYPE
    ReadRegStr $0 SHCTX "${CLASSES_KEY}\${DOCUMENT_EXTENSION}" ""
    ${If} $0 == "${DOCUMENT_CLASS}"
        DeleteRegKey SHCTX "${CLASSES_KEY}\${DOCUMENT_EXTENSION}"
    ${EndIf}
    DeleteRegKey SHCTX "${CLASSES_KEY}\${DOCUMENT_CLASS}"
    System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
!macroend
