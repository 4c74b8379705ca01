; The Corvane setup, for the whole machine or only for the user who runs it
; (install_scope.nsh): the launcher, the application's folder, the boot file
; written for the folder the user chose, optionally a Java runtime, shortcuts,
; the document type, an entry in the list of installed programs, and the
; uninstaller. Its pages and messages are in English and German, chosen from
; the system's language.
;
; Built by cmake/CorvaneInstaller.cmake; makensis is given
;   -DPRODUCT -DPUBLISHER -DVERSION -DPRODUCT_URL -DCOPYRIGHT   from cmake/product.cmake
;   -DDOCUMENT_EXTENSION=<.ext> -DDOCUMENT_CLASS=<Name.Document>   from cmake/product.cmake
;   -DINSTANCE_GUID                                  the product's identity
;   -DLAUNCHER=<corvane.exe>  -DAPPLICATION=<application.nsh, the application's files>
;   -DICON=<the product's .ico>  -DWIZARD_BITMAP=<bmp>  -DHEADER_BITMAP=<bmp>  -DOUTFILE=<setup.exe>
;   [-DWIZARD_BITMAP_200=<bmp>]                  the Welcome page's picture for 200% scaling
;   [-DRUNTIME=<folder holding bin\javaw.exe>]   packed as <folder>\jre
;   [-DUNINSTALLER_COPY=<uninstall.exe>]         where a copy of the uninstaller goes
;   [-DSIGN_UNINSTALLER=<nsh>]                    signs the uninstaller as it is written
;   [-DCLASS_ARCHIVE=dynamic|aot ...]            see class_archive.nsh
;   [-DSPLASH_FOLDER=<folder> -DSPLASH_IMAGE=<name>]  see splash.nsh
;   [-DJAVA_OPTIONS=<options>]                    first in default_options, see boot_file.nsh
;                                                 and java_options.nsh ({app}, {install})
;
; Options: /S silent, /AllUsers or /CurrentUser the scope (silent default: the
; machine), /D=<folder> last and unquoted.
; Exit codes: 0 installed, 1 cancelled by the user, 2 stopped by an error,
; 3 the folder's name cannot be used, 4 Corvane is running, 5 a silent setup's
; /D= was not taken as the folder (quoted, or not the last option).

Unicode true
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma
; Administrator rights are asked for only for the machine (install_scope.nsh).
RequestExecutionLevel user
; No file times in the setup: the same files give the same setup, whenever built.
SetDateSave off

!ifndef PRODUCT | PUBLISHER | VERSION | PRODUCT_URL | COPYRIGHT | LAUNCHER | APPLICATION | DOCUMENT_EXTENSION | DOCUMENT_CLASS | INSTANCE_GUID
    !error "built by cmake/CorvaneInstaller.cmake, which defines the product and its files"
!endif

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define START_MENU_SHORTCUT "$SMPROGRAMS\${PRODUCT}.lnk"
!define DESKTOP_SHORTCUT "$DESKTOP\${PRODUCT}.lnk"
!define EXIT_UNUSABLE_FOLDER 3
!define EXIT_APPLICATION_RUNNING 4
!define EXIT_FOLDER_OPTION_NOT_TAKEN 5

!include LogicLib.nsh
!include FileFunc.nsh
!include MUI2.nsh
!include StrFunc.nsh
${StrStr}
!include /CHARSET=UTF8 "${APPLICATION}"
; Where the application's folder is installed: the JVM's working folder.
!define APPLICATION_FOLDER "$INSTDIR\lib"

Name "${PRODUCT}"
OutFile "${OUTFILE}"
; No InstallDir: the folder follows the scope, an earlier installation's of that
; scope first (install_scope.nsh).
BrandingText "${PRODUCT} ${VERSION}"

VIProductVersion "${VERSION}"
VIFileVersion "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} setup"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "${COPYRIGHT}"

; --- Pages ---------------------------------------------------------------------

; The uninstaller as built, before anything else is done to it, so that two
; builds can compare it. Keep this above any other !uninstfinalize: they run in
; the order written, on the same file.
!ifdef UNINSTALLER_COPY
!uninstfinalize 'cp "%1" "${UNINSTALLER_COPY}"' = 0
!endif
; Then it is signed, when the setup is.
!ifdef SIGN_UNINSTALLER
    !include "${SIGN_UNINSTALLER}"
!endif

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_UNABORTWARNING
!define MUI_WELCOMEFINISHPAGE_BITMAP "${WIZARD_BITMAP}"
!define MUI_UNWELCOMEFINISHPAGE_BITMAP "${WIZARD_BITMAP}"
!define MUI_HEADERIMAGE
!define MUI_HEADERIMAGE_RIGHT
!define MUI_HEADERIMAGE_BITMAP "${HEADER_BITMAP}"
!ifdef WIZARD_BITMAP_200
    !define MUI_CUSTOMFUNCTION_GUIINIT TakeLargePagePicture
    !define MUI_CUSTOMFUNCTION_UNGUIINIT un.TakeLargePagePicture
!endif
!define MUI_COMPONENTSPAGE_SMALLDESC
!define MUI_FINISHPAGE_NOREBOOTSUPPORT

!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipPageWhenElevated
!insertmacro MUI_PAGE_WELCOME
Page custom ShowScopePage LeaveScopePage
!define MUI_PAGE_CUSTOMFUNCTION_SHOW ShowDirectoryPage
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE LeaveDirectoryPage
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
Page custom ShowJavaMissingPage
; "Run Corvane", checked (unless no Java was found): started as the user, not with
; the setup's rights.
!define MUI_FINISHPAGE_RUN
!define MUI_PAGE_CUSTOMFUNCTION_SHOW ShowFinishPage
!define MUI_FINISHPAGE_RUN_FUNCTION RunApplicationAsUser
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_UNPAGE_FINISH

; The first is the default; the system's language picks another.
!insertmacro MUI_LANGUAGE "English"
!insertmacro MUI_LANGUAGE "German"

; The Welcome and Finish pages stretch their picture over the page, which grows with the
; display scaling: from 150% on, the picture made for 200% replaces the one made for 100%
; before the pages load it.
!macro TAKE_LARGE_PAGE_PICTURE UN
Function ${UN}TakeLargePagePicture
    System::Call 'user32::GetDC(p 0) p .r1'
    ; LOGPIXELSY: 96 at 100%, 144 at 150%.
    System::Call 'gdi32::GetDeviceCaps(p r1, i 90) i .r0'
    System::Call 'user32::ReleaseDC(p 0, p r1)'
    ${If} $0 >= 144
        File "/oname=$PLUGINSDIR\modern-wizard.bmp" "${WIZARD_BITMAP_200}"
    ${EndIf}
FunctionEnd
!macroend
!ifdef WIZARD_BITMAP_200
    !insertmacro TAKE_LARGE_PAGE_PICTURE ""
    !insertmacro TAKE_LARGE_PAGE_PICTURE "un."
!endif

; --- Our own texts and the concerns of the setup, one include each ----------------

; The sizes of the 64-bit structures that CreateProcessW is given.
!define STARTUPINFO_SIZE 104
!define PROCESS_INFORMATION_SIZE 24

!include "${__FILEDIR__}/running_check.nsh"
!include "${__FILEDIR__}/folder_rules.nsh"
!include "${__FILEDIR__}/install_scope.nsh"
!include "${__FILEDIR__}/document_type.nsh"
; The class-data archive recorded at install time, with its texts.
!include "${__FILEDIR__}/class_archive.nsh"
; The splash image shown before the JVM has loaded.
!include "${__FILEDIR__}/splash.nsh"
; The shipper's runtime options with the installation's folders in them.
!include "${__FILEDIR__}/java_options.nsh"
!include "${__FILEDIR__}/boot_file.nsh"
!include "${__FILEDIR__}/java_check.nsh"
!include "${__FILEDIR__}/installed_program.nsh"
!include "${__FILEDIR__}/run_as_user.nsh"

LangString SectionApplication ${LANG_ENGLISH} "${PRODUCT}"
LangString SectionApplication ${LANG_GERMAN} "${PRODUCT}"
LangString SectionStartMenu ${LANG_ENGLISH} "Start menu shortcut"
LangString SectionStartMenu ${LANG_GERMAN} "Verknüpfung im Startmenü"
LangString SectionDesktop ${LANG_ENGLISH} "Desktop shortcut"
LangString SectionDesktop ${LANG_GERMAN} "Verknüpfung auf dem Desktop"
LangString DescribeApplication ${LANG_ENGLISH} \
    "The application, its launcher and the document type ${DOCUMENT_EXTENSION}."
LangString DescribeApplication ${LANG_GERMAN} \
    "Die Anwendung, ihr Starter und der Dokumenttyp ${DOCUMENT_EXTENSION}."
LangString DescribeStartMenu ${LANG_ENGLISH} "Start ${PRODUCT} from the Start menu."
LangString DescribeStartMenu ${LANG_GERMAN} "${PRODUCT} aus dem Startmenü starten."
LangString DescribeDesktop ${LANG_ENGLISH} "Start ${PRODUCT} from an icon on the desktop."
LangString DescribeDesktop ${LANG_GERMAN} "${PRODUCT} über ein Symbol auf dem Desktop starten."

; --- Installation --------------------------------------------------------------

Function .onInit
    Call RefuseFolderOptionNotTaken
    Call ChooseInstallScope
    Call RefuseWhileApplicationRuns
    Call ElevateSilentSetup
FunctionEnd

Section "$(SectionApplication)" SectionApplication
    SectionIn RO
    ; The pages took time: the application may have been started meanwhile.
    Call RefuseWhileApplicationRuns
    Call RefuseUnusableFolder
    Call RemoveEarlierInstallation

    SetOutPath "$INSTDIR\bin"
    File "/oname=corvane.exe" "${LAUNCHER}"
    !insertmacro INSTALL_APPLICATION_FILES "${APPLICATION_FOLDER}"
!ifdef RUNTIME
    SetOutPath "$INSTDIR\jre"
    File /r "${RUNTIME}\*"
!endif
    Call InstallSplash
    SetOutPath "$INSTDIR"
    Call WriteBootFile
    Call RecordClassArchive
    Call CheckJavaRuntime
    WriteUninstaller "$INSTDIR\uninstall.exe"

    Call RegisterDocumentType
    Call RegisterInstalledProgram
SectionEnd

; A shortcut's working folder is the output folder: the installation's.
Section "$(SectionStartMenu)" SectionStartMenu
    SetOutPath "$INSTDIR"
    CreateShortcut "${START_MENU_SHORTCUT}" "$INSTDIR\bin\corvane.exe" "" "$INSTDIR\bin\corvane.exe" 0
SectionEnd

Section /o "$(SectionDesktop)" SectionDesktop
    SetOutPath "$INSTDIR"
    CreateShortcut "${DESKTOP_SHORTCUT}" "$INSTDIR\bin\corvane.exe" "" "$INSTDIR\bin\corvane.exe" 0
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
    !insertmacro MUI_DESCRIPTION_TEXT ${SectionApplication} "$(DescribeApplication)"
    !insertmacro MUI_DESCRIPTION_TEXT ${SectionStartMenu} "$(DescribeStartMenu)"
    !insertmacro MUI_DESCRIPTION_TEXT ${SectionDesktop} "$(DescribeDesktop)"
!insertmacro MUI_FUNCTION_DESCRIPTION_END

; --- Uninstallation ------------------------------------------------------------
; Each user's data (%APPDATA%\.corvane) is theirs and stays.

Function un.onInit
    Call un.RemoveUninstallerWhenAsked
    Call un.ChooseInstallScope
    Call un.RefuseWhileApplicationRuns
FunctionEnd

Section "Uninstall"
    Call un.RefuseWhileApplicationRuns
    !insertmacro REMOVE_PROGRAM_FILES $INSTDIR
    Call un.RemoveUninstaller
    RMDir "$INSTDIR"
    Delete "${START_MENU_SHORTCUT}"
    Delete "${DESKTOP_SHORTCUT}"
    !insertmacro UNREGISTER_DOCUMENT_TYPE
    DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd
