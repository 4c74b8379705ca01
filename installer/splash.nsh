; The splash image: the Java launcher shows it (-splash:) before the JVM has loaded, and
; closes it when the application's first window appears, so the user sees the application
; at once. Its scaled variants (splash@150pct.png, ...) lie beside it; the launcher picks the
; one for the display's scale by name.
;
; makensis is given, when the application has a splash:
;   -DSPLASH_FOLDER=<folder>   splash.<ext> and its variants, installed as <version's folder>\splash
;   -DSPLASH_IMAGE=<name>      the unscaled image's name in it (splash.png)
; Without SPLASH_FOLDER there is no splash and no option.
;
; Included by corvane.nsi before boot_file.nsh, which adds $SplashOption to default_options.
; Used there: InstallSplash with the version's files.

Var SplashOption

!ifdef SPLASH_FOLDER

!ifndef SPLASH_IMAGE
    !error "SPLASH_FOLDER is given with SPLASH_IMAGE, the unscaled image's name"
!endif

Function InstallSplash
    SetOutPath "$VersionDir\splash"
    File /r "${SPLASH_FOLDER}\*"
    Push "${VERSION_FOLDER}\splash"
    Call RecordFolderFiles
    Push "-splash:"
    Push "$VersionDir\splash\${SPLASH_IMAGE}"
    Call PathOption
    Pop $SplashOption
FunctionEnd

!else

Function InstallSplash
    StrCpy $SplashOption ""
FunctionEnd

!endif
