; The installation folder's own access list, so that nobody but the installation's
; owners can change the launcher, the jars or the boot file that users run. Included
; by corvane.nsi after its languages and install_scope.nsh.
;
; The machine's: the system and administrators change it, users read and run it.
; The user's: that user, with the system and administrators as Windows gives them a
; profile. Protected: nothing of the parent folder's rights (Authenticated Users:
; Modify on a drive's root) is inherited. A folder that exists already is taken only
; when nobody else may write into it, or when it is this scope's earlier installation
; (whose rights are this setup's to set again).

!define SE_FILE_OBJECT 1
!define DACL_SECURITY_INFORMATION 0x4
; DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION: the list set, nothing inherited.
!define PROTECTED_DACL 0x80000004
!define SDDL_REVISION_1 1
!define TOKEN_QUERY 0x0008
!define TOKEN_USER_CLASS 1
!define ACL_SIZE_INFORMATION_CLASS 2
!define ACCESS_ALLOWED_ACE_TYPE 0
; Every right that changes a folder or what lies in it: write data / add file, append
; data / add folder, write extended attributes, delete child, delete, write the access
; list, take ownership, generic all, generic write.
!define RIGHTS_THAT_WRITE 0x500D0056
!define MACHINE_FOLDER_ACCESS "D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)"
; Administrators, the system, the creator's placeholder and the installer service:
; whoever may write here may change Windows itself.
!define TRUSTED_WRITERS " S-1-5-18 S-1-5-32-544 S-1-3-0 S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464 "

; $8: the function that failed, $9: its error code.
LangString FolderAccessFailed ${LANG_ENGLISH} \
    "${PRODUCT} cannot be installed into$\r$\n$INSTDIR$\r$\n$\r$\nIts access rights could not be set: $8 failed with error $9."
LangString FolderAccessFailed ${LANG_GERMAN} \
    "${PRODUCT} kann nicht installiert werden in$\r$\n$INSTDIR$\r$\n$\r$\nSeine Zugriffsrechte konnten nicht gesetzt werden: $8 ist mit Fehler $9 fehlgeschlagen."
; $8: the account that may write.
LangString FolderWritableByOthers ${LANG_ENGLISH} \
    "${PRODUCT} cannot be installed into$\r$\n$INSTDIR$\r$\n$\r$\nThe folder exists already, and others may change what lies in it (the account $8). Please choose a new folder."
LangString FolderWritableByOthers ${LANG_GERMAN} \
    "${PRODUCT} kann nicht installiert werden in$\r$\n$INSTDIR$\r$\n$\r$\nDer Ordner besteht bereits, und andere dürfen ändern, was darin liegt (das Konto $8). Bitte wählen Sie einen neuen Ordner."

Var FolderOwnerSid  ; the user's SID in the user's scope, else ""

; The SID of the account that runs the setup, as text, into $0; "" when it cannot be read.
Function AccountSid
    Push $1
    Push $2
    Push $3
    StrCpy $0 ""
    System::Call 'kernel32::GetCurrentProcess() p.r1'
    System::Call 'advapi32::OpenProcessToken(p r1, i ${TOKEN_QUERY}, *p 0 r1) i.r2'
    ${If} $2 = 0
        Goto done
    ${EndIf}
    System::Call 'advapi32::GetTokenInformation(p r1, i ${TOKEN_USER_CLASS}, p 0, i 0, *i 0 r3)'
    System::Alloc $3
    Pop $2
    System::Call 'advapi32::GetTokenInformation(p r1, i ${TOKEN_USER_CLASS}, p r2, i r3, *i r3 r3) i.r3'
    ${If} $3 <> 0
        System::Call '*$2(p .r3)'
        System::Call 'advapi32::ConvertSidToStringSidW(p r3, *p 0 r3) i.r0'
        ${If} $0 <> 0
            System::Call '*$3(&w${NSIS_MAX_STRLEN} .r0)'
            System::Call 'kernel32::LocalFree(p r3)'
        ${Else}
            StrCpy $0 ""
        ${EndIf}
    ${EndIf}
    System::Free $2
    System::Call 'kernel32::CloseHandle(p r1)'
    done:
    Pop $3
    Pop $2
    Pop $1
FunctionEnd

; The access list of the scope, as text.
Function FolderAccessText
    ${If} $InstallScope == "user"
        Call AccountSid
        StrCpy $FolderOwnerSid $0
        StrCpy $0 "D:P(A;OICI;FA;;;$0)(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)"
    ${Else}
        StrCpy $FolderOwnerSid ""
        StrCpy $0 "${MACHINE_FOLDER_ACCESS}"
    ${EndIf}
FunctionEnd

; Into $8 the first account that may write into the existing folder $INSTDIR and is
; not trusted to (else ""); a failed call gives $8 "?" with the function in $7 and
; the error in $9.
Function FolderOtherWriter
    StrCpy $8 ""
    System::Call 'advapi32::GetNamedSecurityInfoW(w "$INSTDIR", i ${SE_FILE_OBJECT}, i ${DACL_SECURITY_INFORMATION}, p 0, p 0, *p 0 r1, p 0, *p 0 r2) i.r9'
    ${If} $9 <> 0
        StrCpy $8 "?"
        StrCpy $7 "GetNamedSecurityInfoW"
        Return
    ${EndIf}
    ${If} $1 P= 0
        ; No access list at all: everyone may do everything.
        StrCpy $8 "S-1-1-0"
        Goto done
    ${EndIf}
    ; ACL_SIZE_INFORMATION: the number of entries first.
    System::Call '*(i 0, i 0, i 0) p.r3'
    System::Call 'advapi32::GetAclInformation(p r1, p r3, i 12, i ${ACL_SIZE_INFORMATION_CLASS}) i.r4 ?e'
    Pop $9
    System::Call '*$3(i .r5)'
    System::Free $3
    ${If} $4 = 0
        StrCpy $8 "?"
        StrCpy $7 "GetAclInformation"
        Goto done
    ${EndIf}
    StrCpy $3 0
    ${DoWhile} $3 < $5
        System::Call 'advapi32::GetAce(p r1, i r3, *p 0 r4) i.r6'
        IntOp $3 $3 + 1
        ${If} $6 = 0
            ${Continue}
        ${EndIf}
        ; ACE_HEADER (type, flags, size), then the mask and the SID.
        System::Call '*$4(&i1 .r6, &i1, &i2, i .r7)'
        IntOp $7 $7 & ${RIGHTS_THAT_WRITE}
        ${If} $6 <> ${ACCESS_ALLOWED_ACE_TYPE}
        ${OrIf} $7 = 0
            ${Continue}
        ${EndIf}
        IntPtrOp $4 $4 + 8
        System::Call 'advapi32::ConvertSidToStringSidW(p r4, *p 0 r6) i.r7'
        ${If} $7 = 0
            ${Continue}
        ${EndIf}
        System::Call '*$6(&w${NSIS_MAX_STRLEN} .r7)'
        System::Call 'kernel32::LocalFree(p r6)'
        ${StrStr} $6 "${TRUSTED_WRITERS}" " $7 "
        ${If} $6 == ""
        ${AndIf} $7 != $FolderOwnerSid
            StrCpy $8 $7
            ${Break}
        ${EndIf}
    ${Loop}
    done:
    System::Call 'kernel32::LocalFree(p r2)'
FunctionEnd

; Creates $INSTDIR when needed and gives it the scope's access list; refuses an
; existing folder that others may write into unless it is this scope's earlier
; installation. Silently, or after the box, the setup ends with 2 (stopped by an
; error) before it writes a file.
Function SetInstallFolderAccess
    Call FolderAccessText
    StrCpy $R1 $0
    ${If} ${FileExists} "$INSTDIR\*.*"
        ReadRegStr $0 SHCTX "${UNINSTALL_KEY}" "InstallLocation"
        ${If} $0 != $INSTDIR
            Call FolderOtherWriter
            ${If} $8 == "?"
                StrCpy $8 $7
                Goto failed
            ${ElseIf} $8 != ""
                MessageBox MB_OK|MB_ICONSTOP "$(FolderWritableByOthers)" /SD IDOK
                SetErrorLevel 2
                Quit
            ${EndIf}
        ${EndIf}
    ${Else}
        ClearErrors
        CreateDirectory "$INSTDIR"
        ${If} ${Errors}
            StrCpy $8 "CreateDirectory"
            StrCpy $9 0
            Goto failed
        ${EndIf}
    ${EndIf}
    System::Call 'advapi32::ConvertStringSecurityDescriptorToSecurityDescriptorW(w R1, i ${SDDL_REVISION_1}, *p 0 r1, p 0) i.r2 ?e'
    Pop $9
    ${If} $2 = 0
        StrCpy $8 "ConvertStringSecurityDescriptorToSecurityDescriptorW"
        Goto failed
    ${EndIf}
    System::Call 'advapi32::GetSecurityDescriptorDacl(p r1, *i 0 r3, *p 0 r4, *i 0 r5) i.r2 ?e'
    Pop $9
    ${If} $2 = 0
    ${OrIf} $3 = 0
        System::Call 'kernel32::LocalFree(p r1)'
        StrCpy $8 "GetSecurityDescriptorDacl"
        Goto failed
    ${EndIf}
    System::Call 'advapi32::SetNamedSecurityInfoW(w "$INSTDIR", i ${SE_FILE_OBJECT}, i ${PROTECTED_DACL}, p 0, p 0, p r4, p 0) i.r9'
    System::Call 'kernel32::LocalFree(p r1)'
    ${If} $9 <> 0
        StrCpy $8 "SetNamedSecurityInfoW"
        Goto failed
    ${EndIf}
    Return
    failed:
    MessageBox MB_OK|MB_ICONSTOP "$(FolderAccessFailed)" /SD IDOK
    SetErrorLevel 2
    Quit
FunctionEnd
