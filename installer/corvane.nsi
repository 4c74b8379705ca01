; The Corvane setup, for the whole machine or only for the user who runs it
; (install_scope.nsh): the launcher, the application's folder and optionally a Java
; runtime in a folder of their version's, the boot file that names it (switched in one
; step, update_mode.nsh), shortcuts,
; the document types, an entry in the list of installed programs, and the
; uninstaller. Its pages and messages are in English and German, chosen from
; the system's language.
;
; Built by cmake/CorvaneInstaller.cmake; makensis is given
;   -DPRODUCT -DPUBLISHER -DVERSION -DPRODUCT_URL -DCOPYRIGHT   from cmake/product.cmake
;   -DDOCUMENT_TYPES=<document_types.nsh, the product's document types, see document_type.nsh>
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
;   -DMAIN_CLASS=<class> [-DDATA_FOLDER_OPTION=<option>]  what the launcher adds, for the training start
;   [-DUPDATE_URL=<feed> -DUPDATE_PUBLIC_KEY=<base64> [-DUPDATE_MACHINE_OFF]]  the updater's, see update_mode.nsh
;
; Options: /S silent, /AllUsers or /CurrentUser the scope (silent default: the
; machine), /Update and /Restart (update_mode.nsh), /D=<folder> last and unquoted.
; The uninstaller: /StepBack returns to the version kept (update_mode.nsh).
; Exit codes: 0 installed, 1 cancelled by the user, 2 stopped by an error (before the
; switch: the version installed before starts as it did), 3 the folder's name cannot be
; used, 4 Corvane is running (only a reinstallation of the version that runs waits for
; it), 5 a silent setup's /D= was not taken as the folder (quoted, or not the last
; option), 6 the folder holds files that this setup did not put there, 8 another
; program holds the machine-wide name by which Corvane tells that it runs; the
; uninstaller's /StepBack: 7 there is no version to return to.

Unicode true
Target amd64-unicode
ManifestDPIAware true
SetCompressor /SOLID lzma
; Administrator rights are asked for only for the machine (install_scope.nsh).
RequestExecutionLevel user
; No file times in the setup: the same files give the same setup, whenever built.
SetDateSave off

!ifndef PRODUCT | PUBLISHER | VERSION | PRODUCT_URL | COPYRIGHT | LAUNCHER | APPLICATION | DOCUMENT_TYPES | INSTANCE_GUID
    !error "built by cmake/CorvaneInstaller.cmake, which defines the product and its files"
!endif

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\${PRODUCT}"
!define START_MENU_SHORTCUT "$SMPROGRAMS\${PRODUCT}.lnk"
!define DESKTOP_SHORTCUT "$DESKTOP\${PRODUCT}.lnk"
!define EXIT_UNUSABLE_FOLDER 3
!define EXIT_APPLICATION_RUNNING 4
!define EXIT_FOLDER_OPTION_NOT_TAKEN 5
!define EXIT_NAME_TAKEN 8

!include LogicLib.nsh
!include FileFunc.nsh
!include MUI2.nsh
!include TextFunc.nsh
!include StrFunc.nsh
${StrStr}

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
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE LeaveFolderPage
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_COMPONENTS
!insertmacro MUI_PAGE_INSTFILES
Page custom ShowJavaMissingPage
; "Run Corvane", checked (unless no Java was found): started as the user, not with
; the setup's rights.
!define MUI_FINISHPAGE_RUN
; Room for the note on extensions that other programs open (document_type.nsh).
!define MUI_FINISHPAGE_TEXT_LARGE
!define MUI_PAGE_CUSTOMFUNCTION_SHOW ShowFinishPage
!define MUI_FINISHPAGE_RUN_FUNCTION RunApplicationAsUser
!insertmacro MUI_PAGE_FINISH

!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
; The uninstaller's last page says what was done and what closes: MUI's own text
; sends the user to close "Setup".
!define MUI_FINISHPAGE_TEXT "$(UninstallFinishText)"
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

!include "${__FILEDIR__}/folder_rules.nsh"
!include "${__FILEDIR__}/install_scope.nsh"
!include "${__FILEDIR__}/running_check.nsh"
!include "${__FILEDIR__}/folder_access.nsh"
; What this setup wrote, listed, and how it goes again.
!include "${__FILEDIR__}/installed_files.nsh"
; The application's files (generated); it records each with installed_files.nsh's
; INSTALLED_FILE.
!include /CHARSET=UTF8 "${APPLICATION}"
; Where the application's folder is installed, the JVM's working folder: the version's
; lib folder, $VersionDir\lib. Spelt from $INSTDIR so that the generated macro lists its
; files relative to the installation folder (${VERSION_FOLDER}\lib\...).
!define APPLICATION_FOLDER "$INSTDIR\${VERSION_FOLDER}\lib"
; The class-data archive recorded at install time, with its texts.
!include "${__FILEDIR__}/class_archive.nsh"
; The splash image shown before the JVM has loaded.
!include "${__FILEDIR__}/splash.nsh"
; The shipper's runtime options with the installation's folders in them.
!include "${__FILEDIR__}/java_options.nsh"
!include "${__FILEDIR__}/boot_file.nsh"
!include "${__FILEDIR__}/java_check.nsh"
!include "${__FILEDIR__}/document_type.nsh"
!include "${__FILEDIR__}/run_as_user.nsh"
; The version's folder, the switch, the step back.
!include "${__FILEDIR__}/update_mode.nsh"
!include "${__FILEDIR__}/installed_program.nsh"

LangString UninstallFinishText ${LANG_ENGLISH} \
    "${PRODUCT} has been removed from your computer.$\r$\n$\r$\nClick Finish to close the uninstaller."
LangString UninstallFinishText ${LANG_GERMAN} \
    "${PRODUCT} wurde von Ihrem Computer entfernt.$\r$\n$\r$\nKlicken Sie auf Fertigstellen, um die Deinstallation zu beenden."
LangString SectionApplication ${LANG_ENGLISH} "${PRODUCT}"
LangString SectionApplication ${LANG_GERMAN} "${PRODUCT}"
LangString SectionStartMenu ${LANG_ENGLISH} "Start menu shortcut"
LangString SectionStartMenu ${LANG_GERMAN} "Verknüpfung im Startmenü"
LangString SectionDesktop ${LANG_ENGLISH} "Desktop shortcut"
LangString SectionDesktop ${LANG_GERMAN} "Verknüpfung auf dem Desktop"
LangString DescribeApplication ${LANG_ENGLISH} \
    "The application, its launcher and ${DOCUMENT_TYPES_ENGLISH}."
LangString DescribeApplication ${LANG_GERMAN} \
    "Die Anwendung, ihr Starter und ${DOCUMENT_TYPES_GERMAN}."
LangString DescribeStartMenu ${LANG_ENGLISH} "Start ${PRODUCT} from the Start menu."
LangString DescribeStartMenu ${LANG_GERMAN} "${PRODUCT} aus dem Startmenü starten."
LangString DescribeDesktop ${LANG_ENGLISH} "Start ${PRODUCT} from an icon on the desktop."
LangString DescribeDesktop ${LANG_GERMAN} "${PRODUCT} über ein Symbol auf dem Desktop starten."

; --- Installation --------------------------------------------------------------

Function .onInit
    Call TakeDriveRootFolder
    Call RefuseFolderOptionNotTaken
    Call ReadUpdateOptions
    Call ChooseInstallScope
    Call RefuseReinstallWhileRunning
    Call ElevateChosenScope
    Call KeepShortcutsOnUpdate
FunctionEnd

Function LeaveFolderPage
    Call LeaveDirectoryPage
    Call LeaveFolderOfOthers
FunctionEnd

; The new version beside the one that may run, then the switch (update_mode.nsh).
Section "$(SectionApplication)" SectionApplication
    SectionIn RO
    ; The class-data archive is recorded after the files, so the pages count it
    ; ahead (class_archive.nsh: its estimate).
    !insertmacro ADD_CLASS_ARCHIVE_SIZE
    !insertmacro ADD_LAUNCHER_SIZE
    Call RefuseUnusableFolder
    Call RefuseFolderOfOthers
    Call RemoveEarlierInstallation
    ; Before the first file goes into a new folder.
    Call SetInstallFolderAccess
    Call PrepareVersionFolder

    !insertmacro INSTALL_APPLICATION_FILES "${APPLICATION_FOLDER}"
!ifdef RUNTIME
    SetOutPath "$VersionDir\jre"
    File /r "${RUNTIME}\*"
    Push "${VERSION_FOLDER}\jre"
    Call RecordFolderFiles
!endif
    Call InstallSplash
    Call WriteUpdateProperties
    Call RecordClassArchive
    Call WriteBootFile
    Call CheckJavaRuntime
    Call SwitchBootFile

    Call WriteInstallationRecord
    Call InstallLauncher
    Push $0
    ; Another program's uninstaller is never overwritten: the folder is this product's
    ; or was empty (RefuseFolderOfOthers).
    SetOutPath "$INSTDIR"
    WriteUninstaller "$INSTDIR\uninstall.exe"
    Pop $0
    Call RemoveWhatIsNoLongerUsed
    ${If} $UpdateMode != 1
        Delete "${START_MENU_SHORTCUT}"
        Delete "${DESKTOP_SHORTCUT}"
    ${EndIf}
    Call RegisterDocumentType
    Call RegisterInstalledProgram
    Call RestartWhenAsked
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

; An update keeps the shortcuts as the user left them.
Function KeepShortcutsOnUpdate
    ${If} $UpdateMode = 1
        SectionSetFlags ${SectionStartMenu} 0
        SectionSetFlags ${SectionDesktop} 0
    ${EndIf}
FunctionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
    !insertmacro MUI_DESCRIPTION_TEXT ${SectionApplication} "$(DescribeApplication)"
    !insertmacro MUI_DESCRIPTION_TEXT ${SectionStartMenu} "$(DescribeStartMenu)"
    !insertmacro MUI_DESCRIPTION_TEXT ${SectionDesktop} "$(DescribeDesktop)"
!insertmacro MUI_FUNCTION_DESCRIPTION_END

; --- Uninstallation ------------------------------------------------------------
; Each user's data (%APPDATA%\.corvane) is theirs and stays.

Function un.onInit
    Call un.RemoveUninstallerWhenAsked
    Call un.LeaveTemporaryCopy
    Call un.ChooseInstallScope
    ${GetParameters} $0
    ClearErrors
    ${GetOptions} $0 "/StepBack" $1
    ${IfNot} ${Errors}
        Call un.StepBack
    ${EndIf}
    Call un.RefuseWhileApplicationRuns
FunctionEnd

Section "Uninstall"
    Call un.RefuseWhileApplicationRuns
    Call un.RemoveInstallation
    Call un.RemoveUninstaller
    RMDir "$INSTDIR"
    Delete "${START_MENU_SHORTCUT}"
    Delete "${DESKTOP_SHORTCUT}"
    !insertmacro UNREGISTER_DOCUMENT_TYPE
    DeleteRegKey SHCTX "${UNINSTALL_KEY}"
SectionEnd
