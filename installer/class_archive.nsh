; The class-data archive of the bundled Java runtime: the classes that a start of
; the application loads, verifies and links, kept in a file that the runtime maps
; at the next start instead of doing that work again.
;
; The archive must come from the same runtime and the same class path as the
; starts that use it, so it is recorded here, in the version's folder after its files
; are in place and before the switch: the version's runtime runs once with the
; command line its launcher will build, the recording options and a training option
; that makes the application end by itself once its window is painted; the version's
; boot file then gets the option that uses the archive. A recording that fails or
; takes too long leaves the version without the option; the details and a comment in
; the boot file say why.
;
; makensis is given, when a runtime is bundled:
;   -DCLASS_ARCHIVE=dynamic|aot     the kind the runtime supports (cmake/ClassArchive.cmake)
;   [-DCLASS_ARCHIVE_SECONDS=<n>]   the bound of the recording (default 60)
;   [-DCLASS_ARCHIVE_TRAINING=...]  the application's option for a start that ends by
;                                   itself (default -Dcorvane.training=true)
; Without CLASS_ARCHIVE nothing is recorded.
;
; Included by corvane.nsi after its languages. Used there: RecordClassArchive before
; the version's boot file is written; by boot_file.nsh: $ClassArchiveOptions in
; default_options and $ClassArchiveComment at the end.

!define CLASS_ARCHIVE_JSA "corvane.jsa"
!define CLASS_ARCHIVE_AOT "corvane.aot"
; The runtime writes here; only a complete archive is renamed to its own name, since
; a runtime may crash on a half-written one.
!define CLASS_ARCHIVE_PARTIAL_SUFFIX ".recording"

; The options that record or use the archive, and a comment line saying why there is none.
Var ClassArchiveOptions
Var ClassArchiveComment

!macro REMOVE_CLASS_ARCHIVE folder
    ; The runtime writes its archive read-only; Delete clears that flag before it deletes.
    Delete "${folder}\${CLASS_ARCHIVE_JSA}"
    Delete "${folder}\${CLASS_ARCHIVE_JSA}${CLASS_ARCHIVE_PARTIAL_SUFFIX}"
    Delete "${folder}\${CLASS_ARCHIVE_AOT}"
    Delete "${folder}\${CLASS_ARCHIVE_AOT}${CLASS_ARCHIVE_PARTIAL_SUFFIX}"
!macroend

!ifdef CLASS_ARCHIVE

!if "${CLASS_ARCHIVE}" == "dynamic"
    !define CLASS_ARCHIVE_FILE "${CLASS_ARCHIVE_JSA}"
    !define CLASS_ARCHIVE_RECORD_OPTION "-XX:ArchiveClassesAtExit="
    !define CLASS_ARCHIVE_USE_OPTION "-XX:SharedArchiveFile="
!else if "${CLASS_ARCHIVE}" == "aot"
    !define CLASS_ARCHIVE_FILE "${CLASS_ARCHIVE_AOT}"
    !define CLASS_ARCHIVE_RECORD_OPTION "-XX:AOTCacheOutput="
    !define CLASS_ARCHIVE_USE_OPTION "-XX:AOTCache="
!else
    !error "CLASS_ARCHIVE is dynamic or aot, not ${CLASS_ARCHIVE}"
!endif
!define /ifndef CLASS_ARCHIVE_SECONDS 60
!define /ifndef CLASS_ARCHIVE_TRAINING "-Dcorvane.training=true"

; The recording's texts, in the setup's languages. $R0: the archive, $R2: the reason
; or the code, $R3: the size.
LangString ArchiveRecording ${LANG_ENGLISH} "Recording the class-data archive $R0"
LangString ArchiveRecording ${LANG_GERMAN} "Das Klassendatenarchiv $R0 wird aufgezeichnet"
LangString ArchiveTooLong ${LANG_ENGLISH} \
    "the recording did not end within ${CLASS_ARCHIVE_SECONDS} seconds"
LangString ArchiveTooLong ${LANG_GERMAN} \
    "die Aufzeichnung endete nicht innerhalb von ${CLASS_ARCHIVE_SECONDS} Sekunden"
LangString ArchiveNotStarted ${LANG_ENGLISH} "the Java runtime could not be started (error $R2)"
LangString ArchiveNotStarted ${LANG_GERMAN} \
    "die Java-Laufzeitumgebung konnte nicht gestartet werden (Fehler $R2)"
LangString ArchiveExitCode ${LANG_ENGLISH} "the Java runtime ended with exit code $R2"
LangString ArchiveExitCode ${LANG_GERMAN} "die Java-Laufzeitumgebung endete mit dem Exitcode $R2"
LangString ArchiveEmpty ${LANG_ENGLISH} "the Java runtime wrote none"
LangString ArchiveEmpty ${LANG_GERMAN} "die Java-Laufzeitumgebung hat keines geschrieben"
LangString ArchiveNotRenamed ${LANG_ENGLISH} "it could not be renamed to $R0"
LangString ArchiveNotRenamed ${LANG_GERMAN} "es konnte nicht in $R0 umbenannt werden"
LangString ArchiveRecorded ${LANG_ENGLISH} "Recorded the class-data archive: $R3 bytes"
LangString ArchiveRecorded ${LANG_GERMAN} "Klassendatenarchiv aufgezeichnet: $R3 Bytes"
LangString ArchiveMissing ${LANG_ENGLISH} \
    "No class-data archive: $R2. ${PRODUCT} starts without one."
LangString ArchiveMissing ${LANG_GERMAN} \
    "Kein Klassendatenarchiv: $R2. ${PRODUCT} startet ohne."
LangString ArchiveComment ${LANG_ENGLISH} "No class-data archive: $R2."
LangString ArchiveComment ${LANG_GERMAN} "Kein Klassendatenarchiv: $R2."

!define WAIT_TIMEOUT 258
!define CREATE_SUSPENDED 0x4
!define JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE 0x2000
!define JobObjectExtendedLimitInformation 9
; 64-bit sizes and offsets of the structures handed to the system.
!define JOBOBJECT_EXTENDED_LIMIT_INFORMATION_SIZE 144
!define LIMIT_FLAGS_OFFSET 16

; Runs a command line in a folder and waits for it and every process it starts, at
; most the given seconds; then ends them all. They run in a job object, which the
; system also ends should the setup itself end meanwhile.
; Usage: Push command / Push folder / Push seconds / Call RunBounded / Pop result
; result: "exit <code>", "too long", or "not started <error>"
Function RunBounded
    Exch $2  ; seconds
    Exch
    Exch $1  ; folder
    Exch 2
    Exch $0  ; command
    Push $3  ; job
    Push $4  ; structure
    Push $5  ; process
    Push $6  ; thread
    Push $7
    Push $8

    System::Call 'kernel32::CreateJobObjectW(p 0, p 0) p.r3'
    System::Alloc ${JOBOBJECT_EXTENDED_LIMIT_INFORMATION_SIZE}
    Pop $4
    IntPtrOp $7 $4 + ${LIMIT_FLAGS_OFFSET}
    System::Call '*$7(i ${JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE})'
    System::Call 'kernel32::SetInformationJobObject(p r3, i ${JobObjectExtendedLimitInformation}, p r4, i ${JOBOBJECT_EXTENDED_LIMIT_INFORMATION_SIZE})'
    System::Free $4

    ; Started suspended, so that it is in the job before it can start anything.
    System::Alloc ${STARTUPINFO_SIZE}
    Pop $7
    System::Call '*$7(i ${STARTUPINFO_SIZE})'
    System::Alloc ${PROCESS_INFORMATION_SIZE}
    Pop $4
    System::Call 'kernel32::CreateProcessW(p 0, w r0, p 0, p 0, i 0, i ${CREATE_SUSPENDED}, p 0, w r1, p r7, p r4) i.r8 ?e'
    Pop $0  ; the last error
    System::Free $7
    System::Call '*$4(p .r5, p .r6)'
    System::Free $4

    ${If} $8 = 0
        StrCpy $0 "not started $0"
    ${Else}
        System::Call 'kernel32::AssignProcessToJobObject(p r3, p r5)'
        System::Call 'kernel32::ResumeThread(p r6)'
        IntOp $2 $2 * 1000
        System::Call 'kernel32::WaitForSingleObject(p r5, i r2) i.r8'
        ${If} $8 = ${WAIT_TIMEOUT}
            System::Call 'kernel32::TerminateJobObject(p r3, i 1)'
            System::Call 'kernel32::WaitForSingleObject(p r5, i 10000)'
            StrCpy $0 "too long"
        ${Else}
            System::Call 'kernel32::GetExitCodeProcess(p r5, *i .r8)'
            StrCpy $0 "exit $8"
        ${EndIf}
        System::Call 'kernel32::CloseHandle(p r6)'
        System::Call 'kernel32::CloseHandle(p r5)'
    ${EndIf}
    ; Closing the job ends whatever the command left running.
    System::Call 'kernel32::CloseHandle(p r3)'

    Pop $8
    Pop $7
    Pop $6
    Pop $5
    Pop $4
    Pop $3
    Pop $2
    Pop $1
    Exch $0
FunctionEnd

; The size of a file in bytes, or -1 when it cannot be opened.
; Usage: Push file / Call FileSize / Pop size
Function FileSize
    Exch $0
    Push $1
    ClearErrors
    FileOpen $1 $0 r
    ${If} ${Errors}
        StrCpy $0 -1
    ${Else}
        FileSeek $1 0 END $0
        FileClose $1
    ${EndIf}
    Pop $1
    Exch $0
FunctionEnd

; Called once the version's files are in place, before its boot file is written, which
; then takes $ClassArchiveOptions. The training start runs the version's runtime in the
; version's lib folder with the command line its launcher builds (boot_file.nsh). Uses
; $R0 to $R3.
Function RecordClassArchive
    StrCpy $R0 "$VersionDir\${CLASS_ARCHIVE_FILE}"
    StrCpy $R1 "$R0${CLASS_ARCHIVE_PARTIAL_SUFFIX}"
    StrCpy $ClassArchiveComment ""
    !insertmacro REMOVE_CLASS_ARCHIVE $VersionDir
    DetailPrint "$(ArchiveRecording)"

    Push "${CLASS_ARCHIVE_RECORD_OPTION}"
    Push $R1
    Call PathOption
    Pop $R2
    Push "$R2 ${CLASS_ARCHIVE_TRAINING}"
    Call VersionJavaCommand
    Pop $R2

    Push $R2
    Push "$VersionDir\lib"
    Push ${CLASS_ARCHIVE_SECONDS}
    Call RunBounded
    Pop $R2

    Push $R1
    Call FileSize
    Pop $R3
    ${If} $R2 == "too long"
        StrCpy $R2 "$(ArchiveTooLong)"
    ${ElseIf} $R2 != "exit 0"
        StrCpy $R3 $R2 12
        ${If} $R3 == "not started "
            StrCpy $R2 $R2 "" 12
            StrCpy $R2 "$(ArchiveNotStarted)"
        ${Else}
            StrCpy $R2 $R2 "" 5
            StrCpy $R2 "$(ArchiveExitCode)"
        ${EndIf}
    ${ElseIf} $R3 <= 0
        StrCpy $R2 "$(ArchiveEmpty)"
    ${Else}
        ClearErrors
        Rename $R1 $R0
        ${If} ${Errors}
            StrCpy $R2 "$(ArchiveNotRenamed)"
        ${Else}
            StrCpy $R2 ""
        ${EndIf}
    ${EndIf}

    ${If} $R2 == ""
        DetailPrint "$(ArchiveRecorded)"
        !insertmacro INSTALLED_FILE "${VERSION_FOLDER}\${CLASS_ARCHIVE_FILE}"
        Push "${CLASS_ARCHIVE_USE_OPTION}"
        Push $R0
        Call PathOption
        Pop $R2
        StrCpy $ClassArchiveOptions $R2
    ${Else}
        DetailPrint "$(ArchiveMissing)"
        !insertmacro REMOVE_CLASS_ARCHIVE $VersionDir
        StrCpy $ClassArchiveOptions ""
        StrCpy $ClassArchiveComment "# $(ArchiveComment)$\r$\n"
    ${EndIf}
FunctionEnd

!else

Function RecordClassArchive
    StrCpy $ClassArchiveOptions ""
    StrCpy $ClassArchiveComment ""
FunctionEnd

!endif
