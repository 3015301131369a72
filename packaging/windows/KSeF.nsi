; The installer of KSeF for 64-bit Windows, built by tools/package_windows.sh:
;   makensis -INPUTCHARSET UTF8 -DOUTFILE=<installer> -DVERSION=<x.y> -DICON=<KSeF.ico>
;            -DFILES_IN=<File lines> -DFILES=<a KSEF_FILE line a file>
;            -DFOLDERS=<a KSEF_FOLDER line a subfolder> KSeF.nsi
; (-DACCOUNT_TYPE=<User|Admin> stands in for the account's type in the tests,
; where Wine's user is always an administrator.)
; The lists are written from the portable folder, so that the uninstaller
; removes exactly what was installed and nothing the user keeps beside the
; program, above all KSeF.INI.
;
; Two ways to install, chosen on the first page or with /ALLUSERS:
; - for the user alone (the default, no administrator): the user's own
;   programs folder, where the user writes KSeF.INI like any file of theirs;
; - for all users (an administrator): Program Files, whose folder only
;   administrators write, so nobody can put code beside the program; the
;   installer makes KSeF.INI and lets users write that one file.
; A folder given with /D= wins over both ways' folders; a drive's root is
; never one. A silent run beside an installation for all users updates that
; one, as an administrator, and otherwise ends with EXIT_NEEDS_ADMIN: one
; computer never gets two copies that each start.
; Files are unpacked into a staging folder first and swapped in only when all
; of them are there, and a running KSeF.exe of the folder is asked to end
; before anything is written: no install ends half old, half new.

Unicode true
; A 64-bit installer: it runs where only 64-bit Windows programs run, and it
; writes the 64-bit registry and Program Files without redirection.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true
; A file that cannot be written is never skipped.
AllowSkipFiles off

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "nsDialogs.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\KSeF"
!define UNINSTALLER "Odinstaluj.exe"
!define PUBLISHER "ORV Systemy Księgowe"
!define DISPLAY_NAME "KSeF – import listy faktur"
!define STAGE "~KSeF-nowy"
!define OLD "~KSeF-stary"
!define SHORTCUT "KSeF (demo).lnk"
; Windows' own exit codes: a file in use, no administrator, and a folder
; that cannot be one (a drive's root).
!define EXIT_IN_USE 32
!define EXIT_NEEDS_ADMIN 740
!define EXIT_BAD_FOLDER 161

Name "KSeF"
Caption "${DISPLAY_NAME}"
BrandingText "KSeF ${VERSION}"
OutFile "${OUTFILE}"
; No InstallDir: $INSTDIR is empty in .onInit unless /D= gave a folder.

VIProductVersion "${VERSION}.0.0"
VIFileVersion "${VERSION}.0.0"
VIAddVersionKey /LANG=1045 "ProductName" "KSeF"
VIAddVersionKey /LANG=1045 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1045 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1045 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1045 "FileDescription" "Instalator programu ${DISPLAY_NAME}"
VIAddVersionKey /LANG=1045 "LegalCopyright" "${PUBLISHER}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
Page custom ModePage ModeLeave
!define MUI_PAGE_CUSTOMFUNCTION_LEAVE FolderLeave
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Polish"

Var AllUsers     ; 1: for all users of the computer
Var ModeMine     ; the two choices of the first page
Var ModeAll
Var Busy         ; a file of the installation that a running program holds
Var Failed       ; the file whose swap failed
Var GivenFolder  ; the folder of /D=, empty without it

; Whether the command line asks for the installation for all users.
!macro READ_MODE
  ${GetParameters} $0
  ClearErrors
  ${GetOptions} $0 "/ALLUSERS" $1
  ${IfNot} ${Errors}
    StrCpy $AllUsers 1
  ${EndIf}
!macroend

; The registry (SHCTX), the Start menu and the folder of the chosen way.
!macro USE_MODE
  SetRegView 64
  ${If} $AllUsers == 1
    SetShellVarContext all
  ${Else}
    SetShellVarContext current
  ${EndIf}
!macroend

!macro IS_ADMIN result
  !ifdef ACCOUNT_TYPE
    StrCpy ${result} "${ACCOUNT_TYPE}"
  !else
    UserInfo::GetAccountType
    Pop ${result}
  !endif
!macroend

; Sets result to 1 when the folder is a drive's root ("C:", "C:\"), else 0.
!macro IS_ROOT folder result
  StrCpy $R9 "${folder}"
  ${Do}
    StrCpy $R8 $R9 1 -1
    ${If} $R8 != "\"
    ${AndIf} $R8 != "/"
      ${Break}
    ${EndIf}
    StrCpy $R9 $R9 -1
  ${Loop}
  StrLen $R9 $R9
  ${If} $R9 <= 2
    StrCpy ${result} 1
  ${Else}
    StrCpy ${result} 0
  ${EndIf}
!macroend

; Sets $Busy to the first file of the installation that a running program
; holds: a program's files can be opened for writing only while it is not
; running. Nothing is written by the look.
!macro KSEF_LOOK rel
  ${If} $Busy == ""
  ${AndIf} ${FileExists} "$INSTDIR\${rel}"
    ClearErrors
    FileOpen $0 "$INSTDIR\${rel}" a
    ${If} ${Errors}
      StrCpy $Busy "$INSTDIR\${rel}"
    ${Else}
      FileClose $0
    ${EndIf}
  ${EndIf}
!macroend

; Moves the old file aside and the new one into its place.
!macro KSEF_SWAP rel
  ${If} $Failed == ""
    ${If} ${FileExists} "$INSTDIR\${rel}"
      ClearErrors
      Rename "$INSTDIR\${rel}" "$INSTDIR\${OLD}\${rel}"
      ${If} ${Errors}
        StrCpy $Failed "$INSTDIR\${rel}"
      ${EndIf}
    ${EndIf}
    ${If} $Failed == ""
      ClearErrors
      Rename "$INSTDIR\${STAGE}\${rel}" "$INSTDIR\${rel}"
      ${If} ${Errors}
        StrCpy $Failed "$INSTDIR\${rel}"
      ${EndIf}
    ${EndIf}
  ${EndIf}
!macroend

; Undoes KSEF_SWAP: the old file back, or a new file that had none removed.
!macro KSEF_UNSWAP rel
  ${If} ${FileExists} "$INSTDIR\${OLD}\${rel}"
    Delete "$INSTDIR\${rel}"
    Rename "$INSTDIR\${OLD}\${rel}" "$INSTDIR\${rel}"
  ${ElseIfNot} ${FileExists} "$INSTDIR\${STAGE}\${rel}"
    Delete "$INSTDIR\${rel}"
  ${EndIf}
!macroend

!macro KSEF_MAKE_FOLDER rel
  CreateDirectory "$INSTDIR\${OLD}\${rel}"
  CreateDirectory "$INSTDIR\${rel}"
!macroend

!macro KSEF_REMOVE_FOLDER rel
  RMDir "$INSTDIR\${rel}"
!macroend

!macro KSEF_REMOVE rel
  ClearErrors
  Delete "$INSTDIR\${rel}"
  ${If} ${Errors}
  ${AndIf} $Failed == ""
    StrCpy $Failed "$INSTDIR\${rel}"
  ${EndIf}
!macroend

; Asks the user to end a running KSeF.exe of the folder until every file is
; free; silently, or when the user cancels, ends with EXIT_IN_USE before
; anything is written.
!macro WAIT_UNTIL_FREE what
  ${Do}
    StrCpy $Busy ""
    !define KSEF_FILE "!insertmacro KSEF_LOOK"
    !include "${FILES}"
    !undef KSEF_FILE
    ${If} $Busy == ""
      ${Break}
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
      "KSeF jest uruchomiony z folderu$\r$\n$INSTDIR$\r$\n(używa pliku $Busy).$\r$\n$\r$\nZamknij wszystkie okna KSeF (przycisk „Koniec”) i kliknij „Ponów”.$\r$\n„Anuluj” przerywa ${what}; nic nie zostało zmienione." \
      /SD IDCANCEL IDRETRY +3
    SetErrorLevel ${EXIT_IN_USE}
    Quit
  ${Loop}
!macroend

Function .onInit
  StrCpy $GivenFolder $INSTDIR
  ; NSIS takes no drive's root (nor a path that is not whole) for /D=: it
  ; leaves $INSTDIR empty, and would install into the default folder, which
  ; is not what was asked for. The command line as Windows keeps it still
  ; holds /D=.
  ${If} $GivenFolder == ""
    System::Call 'kernel32::GetCommandLine() t .r0'
    ClearErrors
    ${GetOptionsS} $0 "/D=" $1
    ${IfNot} ${Errors}
      MessageBox MB_ICONSTOP "KSeF instaluje się do folderu, nie na cały dysk; /D= podaje pełną ścieżkę folderu ($1). Nic nie zainstalowano." /SD IDOK
      SetErrorLevel ${EXIT_BAD_FOLDER}
      Quit
    ${EndIf}
  ${EndIf}
  StrCpy $AllUsers 0
  !insertmacro READ_MODE
  ; An earlier installation for all users is updated where it is: offered
  ; on the first page; silently, by an administrator alone, since a copy for
  ; the user beside it would be a second program that starts.
  SetRegView 64
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 != ""
  ${AndIf} ${FileExists} "$0\KSeF.exe"
    StrCpy $AllUsers 1
    ${If} ${Silent}
      !insertmacro IS_ADMIN $1
      ${If} $1 != "admin"
        MessageBox MB_ICONSTOP "KSeF jest zainstalowany dla wszystkich użytkowników komputera w folderze$\r$\n$0$\r$\nUaktualnia go administrator (instalator uruchomiony jako administrator). Nic nie zainstalowano." /SD IDOK
        SetErrorLevel ${EXIT_NEEDS_ADMIN}
        Quit
      ${EndIf}
    ${EndIf}
  ${EndIf}
  Call ChooseFolder
FunctionEnd

; The folder of /D=, else the folder of an earlier installation of this way,
; else its default.
Function ChooseFolder
  !insertmacro USE_MODE
  ${If} $AllUsers == 1
    ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
    StrCpy $1 "$PROGRAMFILES64\KSeF"
  ${Else}
    ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
    StrCpy $1 "$LOCALAPPDATA\Programs\KSeF"
  ${EndIf}
  ${If} $GivenFolder != ""
    StrCpy $INSTDIR $GivenFolder
  ${ElseIf} $0 != ""
    StrCpy $INSTDIR $0
  ${Else}
    StrCpy $INSTDIR $1
  ${EndIf}
FunctionEnd

Function ModePage
  !insertmacro MUI_HEADER_TEXT "Sposób instalacji" "Dla kogo zainstalować KSeF?"
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0 100% 36u "Instalacja tylko dla Ciebie nie potrzebuje administratora: KSeF trafia do Twojego folderu programów, a jego ustawienia (KSeF.INI) zapisujesz Ty."
  Pop $0
  ${NSD_CreateRadioButton} 0 42u 100% 12u "Tylko dla mnie (zalecane)"
  Pop $ModeMine
  ${NSD_CreateRadioButton} 0 60u 100% 12u "Dla wszystkich użytkowników komputera (administrator)"
  Pop $ModeAll
  ${NSD_CreateLabel} 12u 74u 96% 36u "Do folderu Program Files; każdy użytkownik może zapisać ustawienia w KSeF.INI, a poza tym plikiem nikt oprócz administratora nie zmienia folderu programu."
  Pop $0
  ${If} $AllUsers == 1
    ${NSD_Check} $ModeAll
  ${Else}
    ${NSD_Check} $ModeMine
  ${EndIf}
  nsDialogs::Show
FunctionEnd

Function ModeLeave
  ${NSD_GetState} $ModeAll $0
  ${If} $0 == ${BST_CHECKED}
    !insertmacro IS_ADMIN $1
    ${If} $1 != "admin"
      ; Started again with the administrator's rights, asked by Windows, and
      ; with the folder of /D= (the last option, unquoted).
      StrCpy $2 "/ALLUSERS"
      ${If} $GivenFolder != ""
        StrCpy $2 "/ALLUSERS /D=$GivenFolder"
      ${EndIf}
      ClearErrors
      ExecShell "runas" "$EXEPATH" "$2"
      ${If} ${Errors}
        MessageBox MB_ICONEXCLAMATION "Bez uprawnień administratora można zainstalować KSeF tylko dla siebie."
        Abort
      ${EndIf}
      Quit
    ${EndIf}
    StrCpy $AllUsers 1
  ${Else}
    StrCpy $AllUsers 0
  ${EndIf}
  Call ChooseFolder
FunctionEnd

; The folder must be one the installer may write; a drive's root never is
; one (the uninstaller leaves the folder, and the root's rights are not ours).
Function FolderLeave
  !insertmacro IS_ROOT "$INSTDIR" $0
  ${If} $0 == 1
    MessageBox MB_ICONEXCLAMATION "Wybierz folder, nie cały dysk."
    Abort
  ${EndIf}
FunctionEnd

; Runs icacls.exe of Windows with the arguments; an answer other than 0 ends
; the installation before any file of the program is written.
!macro ICACLS arguments
  nsExec::ExecToLog '"$SYSDIR\icacls.exe" ${arguments}'
  Pop $0
  ${If} $0 != 0
    MessageBox MB_ICONSTOP "Nie udało się ustawić uprawnień folderu$\r$\n$INSTDIR$\r$\n(icacls: $0). Nic nie zainstalowano." /SD IDOK
    SetErrorLevel 1
    Quit
  ${EndIf}
!macroend

Section "KSeF"
  !insertmacro USE_MODE
  ; The folder page refuses a drive's root; /D= silently meets this instead.
  !insertmacro IS_ROOT "$INSTDIR" $0
  ${If} $0 == 1
    MessageBox MB_ICONSTOP "KSeF instaluje się do folderu, nie na cały dysk ($INSTDIR). Nic nie zainstalowano." /SD IDOK
    SetErrorLevel ${EXIT_BAD_FOLDER}
    Quit
  ${EndIf}
  ${If} $AllUsers == 1
    !insertmacro IS_ADMIN $0
    ${If} $0 != "admin"
      MessageBox MB_ICONSTOP "Instalacja dla wszystkich użytkowników wymaga uprawnień administratora." /SD IDOK
      SetErrorLevel ${EXIT_NEEDS_ADMIN}
      Quit
    ${EndIf}
  ${EndIf}
  ; A running program keeps its files: nothing is written until it ends.
  !insertmacro WAIT_UNTIL_FREE "instalację"

  ClearErrors
  CreateDirectory "$INSTDIR"
  ${If} ${Errors}
    MessageBox MB_ICONSTOP "Nie można utworzyć folderu$\r$\n$INSTDIR$\r$\nNic nie zainstalowano." /SD IDOK
    SetErrorLevel 1
    Quit
  ${EndIf}
  ${If} $AllUsers == 1
    ; Only administrators change the folder the program loads its code from
    ; (a folder outside Program Files would inherit the drive's rights);
    ; users read it and may write KSeF.INI alone.
    !insertmacro ICACLS '"$INSTDIR" /inheritance:r /grant:r *S-1-5-18:(OI)(CI)F *S-1-5-32-544:(OI)(CI)F *S-1-5-32-545:(OI)(CI)RX'
    ${IfNot} ${FileExists} "$INSTDIR\KSeF.INI"
      ClearErrors
      FileOpen $0 "$INSTDIR\KSeF.INI" w
      ${If} ${Errors}
        MessageBox MB_ICONSTOP "Nie można utworzyć pliku ustawień$\r$\n$INSTDIR\KSeF.INI$\r$\nNic nie zainstalowano." /SD IDOK
        SetErrorLevel 1
        Quit
      ${EndIf}
      FileClose $0
    ${EndIf}
    !insertmacro ICACLS '"$INSTDIR\KSeF.INI" /grant *S-1-5-32-545:M'
  ${EndIf}

  ; Every file is unpacked beside the old ones first; a file that cannot be
  ; written ends the installation with the old program whole.
  RMDir /r "$INSTDIR\${STAGE}"
  RMDir /r "$INSTDIR\${OLD}"
  !include "${FILES_IN}"
  WriteUninstaller "$INSTDIR\${STAGE}\${UNINSTALLER}"
  CreateDirectory "$INSTDIR\${OLD}"
  !define KSEF_FOLDER "!insertmacro KSEF_MAKE_FOLDER"
  !include "${FOLDERS}"
  !undef KSEF_FOLDER

  ; The swap: all files, or, on the first that fails, none.
  StrCpy $Failed ""
  !define KSEF_FILE "!insertmacro KSEF_SWAP"
  !include "${FILES}"
  !insertmacro KSEF_SWAP "${UNINSTALLER}"
  !undef KSEF_FILE
  ; The installer's own current folder is never one it removes.
  SetOutPath "$INSTDIR"
  ${If} $Failed != ""
    !define KSEF_FILE "!insertmacro KSEF_UNSWAP"
    !include "${FILES}"
    !insertmacro KSEF_UNSWAP "${UNINSTALLER}"
    !undef KSEF_FILE
    RMDir /r "$INSTDIR\${STAGE}"
    RMDir /r "$INSTDIR\${OLD}"
    MessageBox MB_ICONSTOP "Nie można zastąpić pliku$\r$\n$Failed$\r$\nPozostawiono poprzednią wersję KSeF." /SD IDOK
    SetErrorLevel 1
    Quit
  ${EndIf}
  RMDir /r "$INSTDIR\${STAGE}"
  RMDir /r "$INSTDIR\${OLD}"

  ; The menu entry starts the demo company: the program itself is started
  ; by the accounting program, for a company.
  Delete "$SMPROGRAMS\KSeF.lnk"
  CreateShortCut "$SMPROGRAMS\${SHORTCUT}" "$INSTDIR\KSeF.exe" "--demo" "$INSTDIR\KSeF.exe" 0

  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${DISPLAY_NAME}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\KSeF.exe,0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

Function .onInstFailed
  SetOutPath "$INSTDIR"
  RMDir /r "$INSTDIR\${STAGE}"
FunctionEnd

Function un.onInit
  ; The installation for all users is the one registered under HKLM with
  ; this folder.
  SetRegView 64
  StrCpy $AllUsers 0
  ReadRegStr $0 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $0 == $INSTDIR
    StrCpy $AllUsers 1
    !insertmacro IS_ADMIN $1
    ${If} $1 != "admin"
      MessageBox MB_ICONSTOP "KSeF zainstalowany dla wszystkich użytkowników usuwa administrator." /SD IDOK
      SetErrorLevel ${EXIT_NEEDS_ADMIN}
      Quit
    ${EndIf}
  ${EndIf}
  !insertmacro USE_MODE
FunctionEnd

Section "Uninstall"
  !insertmacro WAIT_UNTIL_FREE "odinstalowanie"
  StrCpy $Failed ""
  !define KSEF_FILE "!insertmacro KSEF_REMOVE"
  !include "${FILES}"
  !undef KSEF_FILE
  ${If} $Failed != ""
    MessageBox MB_ICONSTOP "Nie można usunąć pliku$\r$\n$Failed$\r$\nKSeF nie został odinstalowany w całości; zamknij go i spróbuj ponownie." /SD IDOK
    SetErrorLevel 1
    Quit
  ${EndIf}
  !define KSEF_FOLDER "!insertmacro KSEF_REMOVE_FOLDER"
  !include "${FOLDERS}"
  !undef KSEF_FOLDER
  Delete "$INSTDIR\${UNINSTALLER}"
  Delete "$SMPROGRAMS\${SHORTCUT}"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  ; Not /r: the folder goes only when nothing of the user's is left in it.
  RMDir "$INSTDIR"
SectionEnd
