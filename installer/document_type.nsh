; The document type: opening such a document starts the launcher with -I and its
; path. Included by corvane.nsi after its languages.

; A shipper changes the extension here; the rest follows. The class is named after
; the product (DOCUMENT_CLASS from cmake/CorvaneInstaller.cmake: "<product's letters
; and digits>.Document"), so that two products never share one.
!define DOCUMENT_EXTENSION ".corvanedoc"
!define DOCUMENT_DESCRIPTION "Corvane document"
!define CLASSES_KEY "Software\Classes"

Function RegisterDocumentType
    WriteRegStr HKLM "${CLASSES_KEY}\${DOCUMENT_EXTENSION}" "" "${DOCUMENT_CLASS}"
    WriteRegStr HKLM "${CLASSES_KEY}\${DOCUMENT_CLASS}" "" "${DOCUMENT_DESCRIPTION}"
    WriteRegStr HKLM "${CLASSES_KEY}\${DOCUMENT_CLASS}\DefaultIcon" "" "$INSTDIR\bin\corvane.exe,0"
    WriteRegStr HKLM "${CLASSES_KEY}\${DOCUMENT_CLASS}\shell\open\command" "" '"$INSTDIR\bin\corvane.exe" -I "%1"'
    ; SHCNE_ASSOCCHANGED: Explorer shows the new icon without a restart.
    System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
FunctionEnd

; The extension stays with another program that has taken it over since.
!macro UNREGISTER_DOCUMENT_TYPE
    ReadRegStr $0 HKLM "${CLASSES_KEY}\${DOCUMENT_EXTENSION}" ""
    ${If} $0 == "${DOCUMENT_CLASS}"
        DeleteRegKey HKLM "${CLASSES_KEY}\${DOCUMENT_EXTENSION}"
    ${EndIf}
    DeleteRegKey HKLM "${CLASSES_KEY}\${DOCUMENT_CLASS}"
    System::Call 'shell32::SHChangeNotify(i 0x08000000, i 0, p 0, p 0)'
!macroend
