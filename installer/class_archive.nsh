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
;   [-DCLASS_ARCHIVE_AGENT=<jar>]   instead, the product's own training start for an
;                                   application that has none (java/training): a Java
;                                   agent that ends the application's first start once
;                                   its first window is painted and the events are done
; Without CLASS_ARCHIVE nothing is recorded.
;
; Nothing of the training start reaches a profile or takes from the setup's environment:
; it runs with a folder of its own (TRAINING_FOLDER, in the version's folder, created
; anew, for the machine's installation writable only by administrators and the system,
; removed afterwards) as its Java user home, its Windows profile folders (USERPROFILE,
; APPDATA, LOCALAPPDATA) and its temporary folder (TEMP, TMP), without the variables
; through which the Java runtime takes options (JAVA_TOOL_OPTIONS, _JAVA_OPTIONS,
; JDK_JAVA_OPTIONS), and on a desktop of its own.
;
; Included by corvane.nsi after its languages. Used there: ADD_CLASS_ARCHIVE_SIZE in
; the application's section, RecordClassArchive before the version's boot file is
; written; by boot_file.nsh: $ClassArchiveOptions in default_options and
; $ClassArchiveComment at the end.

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

; The archive is written after the files, so the pages' "space required" counts it
; ahead, in KiB: what the sample application's takes with Java 17 (13.5 MB) and with
; Java 25 (30 MB), rounded up. An application's own is of the same order: most of it
; is the runtime's classes that any window loads.
!if "${CLASS_ARCHIVE}" == "dynamic"
    !define CLASS_ARCHIVE_FILE "${CLASS_ARCHIVE_JSA}"
    !define CLASS_ARCHIVE_ESTIMATE_KB 14336
    !define CLASS_ARCHIVE_RECORD_OPTION "-XX:ArchiveClassesAtExit="
    !define CLASS_ARCHIVE_USE_OPTION "-XX:SharedArchiveFile="
!else if "${CLASS_ARCHIVE}" == "aot"
    !define CLASS_ARCHIVE_FILE "${CLASS_ARCHIVE_AOT}"
    !define CLASS_ARCHIVE_ESTIMATE_KB 30720
    !define CLASS_ARCHIVE_RECORD_OPTION "-XX:AOTCacheOutput="
    !define CLASS_ARCHIVE_USE_OPTION "-XX:AOTCache="
!else
    !error "CLASS_ARCHIVE is dynamic or aot, not ${CLASS_ARCHIVE}"
!endif
!define /ifndef CLASS_ARCHIVE_SECONDS 60

!macro ADD_CLASS_ARCHIVE_SIZE
    AddSize ${CLASS_ARCHIVE_ESTIMATE_KB}
!macroend
; The training start's own folder, beside the version's files it records.
!define TRAINING_FOLDER "$VersionDir\training"
!ifdef CLASS_ARCHIVE_AGENT
    !ifdef CLASS_ARCHIVE_TRAINING
        !error "CLASS_ARCHIVE_TRAINING or CLASS_ARCHIVE_AGENT, not both"
    !endif
    !define TRAINING_AGENT "${TRAINING_FOLDER}\corvane-training.jar"
    ; The agent waits for the first window half the bound, so that the runtime still has
    ; time to write the archive; it leaves this file beside itself once the window came.
    !define TRAINING_AGENT_DONE "${TRAINING_FOLDER}\first-window-painted"
    !define /math TRAINING_WINDOW_MILLIS ${CLASS_ARCHIVE_SECONDS} * 500
    !if "${CLASS_ARCHIVE}" == "dynamic"
        ; Java 17 writes and maps a dynamic archive of a start with an agent only when
        ; both starts allow it.
        !define CLASS_ARCHIVE_AGENT_OPTIONS "-XX:+UnlockDiagnosticVMOptions -XX:+AllowArchivingWithJavaAgent"
    !else
        ; An AOT cache holds the module graph of its training start, which the agent's
        ; module belongs to.
        !define CLASS_ARCHIVE_AGENT_OPTIONS "--add-modules=java.instrument"
    !endif
!else
    !define /ifndef CLASS_ARCHIVE_TRAINING "-Dcorvane.training=true"
!endif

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
LangString ArchiveNoFolder ${LANG_ENGLISH} \
    "the training start's folder could not be made (error $R2)"
LangString ArchiveNoFolder ${LANG_GERMAN} \
    "der Ordner des Trainingsstarts konnte nicht angelegt werden (Fehler $R2)"
!ifdef CLASS_ARCHIVE_AGENT
LangString ArchiveNoWindow ${LANG_ENGLISH} \
    "the application ended or showed no window within ${TRAINING_WINDOW_MILLIS} ms"
LangString ArchiveNoWindow ${LANG_GERMAN} \
    "die Anwendung endete oder zeigte innerhalb von ${TRAINING_WINDOW_MILLIS} ms kein Fenster"
!endif

; The training start's environment block (TrainingEnvironment), or 0 for the setup's.
Var TrainingEnvironmentBlock

!define WAIT_TIMEOUT 258
!define CREATE_SUSPENDED 0x4
!define CREATE_UNICODE_ENVIRONMENT 0x400
; The training start's desktop, in the setup's window station; what its processes may do
; there: create windows and menus, read and write its objects, switch to it not.
!define TRAINING_DESKTOP "${PRODUCT}-training"
!define DESKTOP_ACCESS 0x00CF
!define JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE 0x2000
!define JobObjectExtendedLimitInformation 9
; 64-bit sizes and offsets of the structures handed to the system.
!define JOBOBJECT_EXTENDED_LIMIT_INFORMATION_SIZE 144
!define LIMIT_FLAGS_OFFSET 16

; Runs a command line in a folder, with an environment block (see TrainingEnvironment),
; and waits for it and every process it starts, at most the given seconds; then ends them
; all. They run in a job object, which the system also ends should the setup itself end
; meanwhile.
; Usage: Push command / Push folder / Push seconds / Call RunBounded / Pop result
; with the block in $TrainingEnvironmentBlock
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
    Push $R4  ; the desktop
    Push $R5  ; its name

    System::Call 'kernel32::CreateJobObjectW(p 0, p 0) p.r3'
    System::Alloc ${JOBOBJECT_EXTENDED_LIMIT_INFORMATION_SIZE}
    Pop $4
    IntPtrOp $7 $4 + ${LIMIT_FLAGS_OFFSET}
    System::Call '*$7(i ${JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE})'
    System::Call 'kernel32::SetInformationJobObject(p r3, i ${JobObjectExtendedLimitInformation}, p r4, i ${JOBOBJECT_EXTENDED_LIMIT_INFORMATION_SIZE})'
    System::Free $4

    ; Started suspended, so that it is in the job before it can start anything; on a
    ; desktop of its own, where nobody sees its windows (its processes inherit it).
    System::Call 'user32::CreateDesktopW(w "${TRAINING_DESKTOP}", p 0, p 0, i 0, i ${DESKTOP_ACCESS}, p 0) p.R4'
    System::Alloc ${STARTUPINFO_SIZE}
    Pop $7
    ${If} $R4 <> 0
        System::Call '*(&w64 "${TRAINING_DESKTOP}") p.R5'
        ; cb, padding, lpReserved, lpDesktop
        System::Call '*$7(i ${STARTUPINFO_SIZE}, i 0, p 0, p R5)'
    ${Else}
        StrCpy $R5 0
        System::Call '*$7(i ${STARTUPINFO_SIZE})'
    ${EndIf}
    System::Alloc ${PROCESS_INFORMATION_SIZE}
    Pop $4
    System::Call 'kernel32::CreateProcessW(p 0, w r0, p 0, p 0, i 0, i ${CREATE_SUSPENDED}|${CREATE_UNICODE_ENVIRONMENT}, p $TrainingEnvironmentBlock, w r1, p r7, p r4) i.r8 ?e'
    Pop $0  ; the last error
    System::Free $7
    ${If} $R5 <> 0
        System::Free $R5
    ${EndIf}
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
    ${If} $R4 <> 0
        System::Call 'user32::CloseDesktop(p R4)'
    ${EndIf}

    Pop $R5
    Pop $R4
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

!define /ifndef SDDL_REVISION_1 1
; Administrators and the system, nobody else; not inherited from the folder above.
!define TRAINING_FOLDER_ACCESS "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)"

; Creates a folder that did not exist, for the machine's installation with an access
; list that lets only administrators and the system in. Returns "" or the error code.
; Usage: Push folder / Call CreateOwnFolder / Pop error
Function CreateOwnFolder
    Exch $0  ; the folder
    Push $1  ; the security descriptor
    Push $2  ; SECURITY_ATTRIBUTES
    Push $3
    StrCpy $1 0
    StrCpy $2 0
    ${If} $InstallScope == "machine"
        System::Call 'advapi32::ConvertStringSecurityDescriptorToSecurityDescriptorW(w "${TRAINING_FOLDER_ACCESS}", i ${SDDL_REVISION_1}, *p .r1, p 0) i.r3 ?e'
        Pop $2  ; the last error
        ${If} $3 = 0
            StrCpy $0 $2
            StrCpy $1 0
            StrCpy $2 0
            Goto done
        ${EndIf}
        ; nLength, padding, lpSecurityDescriptor, bInheritHandle, padding: 24 bytes.
        System::Call '*(i 24, i 0, p r1, i 0, i 0) p.r2'
    ${EndIf}
    System::Call 'kernel32::CreateDirectoryW(w r0, p r2) i.r3 ?e'
    Pop $0
    ${If} $3 <> 0
        StrCpy $0 ""
    ${EndIf}
  done:
    ${If} $2 <> 0
        System::Free $2
    ${EndIf}
    ${If} $1 <> 0
        System::Call 'kernel32::LocalFree(p r1)'
    ${EndIf}
    Pop $3
    Pop $2
    Pop $1
    Exch $0
FunctionEnd

; The training start's folder, made anew: home (the Java user home and the Windows
; profile, with AppData\Roaming and AppData\Local) and temp. A folder of that name
; left by a setup that was ended goes first. Returns "" or the error code.
Function MakeTrainingFolder
    Push $0
    RMDir /r "${TRAINING_FOLDER}"
    Push "${TRAINING_FOLDER}"
    Call CreateOwnFolder
    Pop $0
    ${If} $0 == ""
        ; Inside, the folders inherit its access list.
        CreateDirectory "${TRAINING_FOLDER}\home\AppData\Roaming"
        CreateDirectory "${TRAINING_FOLDER}\home\AppData\Local"
        CreateDirectory "${TRAINING_FOLDER}\temp"
    ${EndIf}
    Exch $0
FunctionEnd

; Appends NAME=VALUE and its null to the block at $2 (moved on). Uses $3.
!macro TRAINING_VARIABLE name value
    System::Call 'kernel32::lstrcpyW(p r2, w "${name}=${value}")'
    System::Call 'kernel32::lstrlenW(p r2) i.r3'
    IntOp $3 $3 + 1
    IntOp $3 $3 * 2
    IntPtrOp $2 $2 + $3
!macroend

; Skips the variable at $0 (to "skip") when its name is this one; $5 holds its start.
; Uses $4.
!macro LEAVE_OUT_VARIABLE name
    StrLen $4 "${name}="
    StrCpy $4 $5 $4
    ${If} $4 == "${name}="
        Goto skip
    ${EndIf}
!macroend

; The training start's environment block in $TrainingEnvironmentBlock (System::Free it):
; the setup's own, without the Java runtime's option variables and with the training
; folder as the profile and temporary folder. 0 when the block cannot be read.
Function TrainingEnvironment
    Push $0  ; the variable being read
    Push $1  ; the setup's block
    Push $2  ; where the next variable is written
    Push $3
    Push $4  ; the block's size in bytes
    Push $5  ; the start of the variable
    System::Call 'kernel32::GetEnvironmentStringsW() p.r1'
    StrCpy $TrainingEnvironmentBlock 0
    ${If} $1 = 0
        Goto end
    ${EndIf}
    ; Its size, up to the empty string that ends it.
    StrCpy $0 $1
    ${Do}
        System::Call 'kernel32::lstrlenW(p r0) i.r3'
        ${If} $3 = 0
            ${Break}
        ${EndIf}
        IntOp $3 $3 + 1
        IntOp $3 $3 * 2
        IntPtrOp $0 $0 + $3
    ${Loop}
    IntPtrOp $4 $0 - $1
    ; The variables added below, each at most a path long.
    IntOp $4 $4 + 16384
    System::Alloc $4
    Pop $TrainingEnvironmentBlock
    StrCpy $2 $TrainingEnvironmentBlock
    StrCpy $0 $1
    ${Do}
        System::Call 'kernel32::lstrlenW(p r0) i.r3'
        ${If} $3 = 0
            ${Break}
        ${EndIf}
        IntOp $3 $3 + 1
        IntOp $3 $3 * 2
        System::Call 'kernel32::lstrcpynW(w .r5, p r0, i 32)'
        !insertmacro LEAVE_OUT_VARIABLE JAVA_TOOL_OPTIONS
        !insertmacro LEAVE_OUT_VARIABLE _JAVA_OPTIONS
        !insertmacro LEAVE_OUT_VARIABLE JDK_JAVA_OPTIONS
        !insertmacro LEAVE_OUT_VARIABLE TEMP
        !insertmacro LEAVE_OUT_VARIABLE TMP
        !insertmacro LEAVE_OUT_VARIABLE USERPROFILE
        !insertmacro LEAVE_OUT_VARIABLE APPDATA
        !insertmacro LEAVE_OUT_VARIABLE LOCALAPPDATA
        System::Call 'kernel32::RtlMoveMemory(p r2, p r0, i r3)'
        IntPtrOp $2 $2 + $3
      skip:
        IntPtrOp $0 $0 + $3
    ${Loop}
    System::Call 'kernel32::FreeEnvironmentStringsW(p r1)'
    !insertmacro TRAINING_VARIABLE TEMP "${TRAINING_FOLDER}\temp"
    !insertmacro TRAINING_VARIABLE TMP "${TRAINING_FOLDER}\temp"
    !insertmacro TRAINING_VARIABLE USERPROFILE "${TRAINING_FOLDER}\home"
    !insertmacro TRAINING_VARIABLE APPDATA "${TRAINING_FOLDER}\home\AppData\Roaming"
    !insertmacro TRAINING_VARIABLE LOCALAPPDATA "${TRAINING_FOLDER}\home\AppData\Local"
    System::Call '*$2(&i2 0)'
  end:
    Pop $5
    Pop $4
    Pop $3
    Pop $2
    Pop $1
    Pop $0
FunctionEnd

; Called once the version's files are in place, before its boot file is written, which
; then takes $ClassArchiveOptions. The training start runs the version's runtime in the
; version's lib folder with the command line its launcher builds (boot_file.nsh), the
; training options and the training folder's home. Uses $R0 to $R3.
Function RecordClassArchive
    StrCpy $R0 "$VersionDir\${CLASS_ARCHIVE_FILE}"
    StrCpy $R1 "$R0${CLASS_ARCHIVE_PARTIAL_SUFFIX}"
    StrCpy $ClassArchiveComment ""
    !insertmacro REMOVE_CLASS_ARCHIVE $VersionDir
    DetailPrint "$(ArchiveRecording)"

    Call MakeTrainingFolder
    Pop $R2
    ${If} $R2 != ""
        StrCpy $R2 "$(ArchiveNoFolder)"
        Goto recorded
    ${EndIf}
!ifdef CLASS_ARCHIVE_AGENT
    SetOutPath "${TRAINING_FOLDER}"
    File "/oname=corvane-training.jar" "${CLASS_ARCHIVE_AGENT}"
    SetOutPath "$INSTDIR"
    Push "-javaagent:"
    Push "${TRAINING_AGENT}"
    Call PathOption
    Pop $R2
    StrCpy $R3 "${CLASS_ARCHIVE_AGENT_OPTIONS} $R2=${TRAINING_WINDOW_MILLIS}"
!else
    StrCpy $R3 "${CLASS_ARCHIVE_TRAINING}"
!endif
    Push "-Duser.home="
    Push "${TRAINING_FOLDER}\home"
    Call PathOption
    Pop $R2
    StrCpy $R3 "$R3 $R2"
    Push "${CLASS_ARCHIVE_RECORD_OPTION}"
    Push $R1
    Call PathOption
    Pop $R2
    Push "$R2 $R3"
    Call VersionJavaCommand
    Pop $R2

    Call TrainingEnvironment
    Push $R2
    Push "${APPLICATION_FOLDER}"
    Push ${CLASS_ARCHIVE_SECONDS}
    Call RunBounded
    Pop $R2
    ${If} $TrainingEnvironmentBlock <> 0
        System::Free $TrainingEnvironmentBlock
    ${EndIf}

    Push $R1
    Call FileSize
    Pop $R3
    ${If} $R2 == "too long"
        StrCpy $R2 "$(ArchiveTooLong)"
!ifdef CLASS_ARCHIVE_AGENT
    ${ElseIfNot} ${FileExists} "${TRAINING_AGENT_DONE}"
        StrCpy $R2 "$(ArchiveNoWindow)"
!endif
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

  recorded:
    RMDir /r "${TRAINING_FOLDER}"
    ${If} $R2 == ""
        DetailPrint "$(ArchiveRecorded)"
        !insertmacro INSTALLED_FILE "${VERSION_FOLDER}\${CLASS_ARCHIVE_FILE}"
        Push "${CLASS_ARCHIVE_USE_OPTION}"
        Push $R0
        Call PathOption
        Pop $R2
!ifdef CLASS_ARCHIVE_AGENT
        StrCpy $R2 "${CLASS_ARCHIVE_AGENT_OPTIONS} $R2"
!endif
        StrCpy $ClassArchiveOptions $R2
    ${Else}
        DetailPrint "$(ArchiveMissing)"
        !insertmacro REMOVE_CLASS_ARCHIVE $VersionDir
        StrCpy $ClassArchiveOptions ""
        StrCpy $ClassArchiveComment "# $(ArchiveComment)$\r$\n"
    ${EndIf}
FunctionEnd

!else

!macro ADD_CLASS_ARCHIVE_SIZE
!macroend

Function RecordClassArchive
    StrCpy $ClassArchiveOptions ""
    StrCpy $ClassArchiveComment ""
FunctionEnd

!endif
