; The installer of KSeF for 64-bit Windows, built by tools/package_windows.sh:
;   makensis -INPUTCHARSET UTF8 -DOUTFILE=<installer>
;            -DFILES_IN=<File lines> -DFILES_OUT=<Delete lines> KSeF.nsi
; The two file lists are written from the portable folder, so that the
; uninstaller removes exactly what was installed and nothing the user keeps
; beside the program, above all KSeF.INI.

Unicode true
; A 64-bit installer: it runs where only 64-bit Windows programs run, and it
; writes the 64-bit registry and Program Files without redirection.
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin
ManifestDPIAware true

!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\KSeF"
!define UNINSTALLER "Odinstaluj.exe"

Name "KSeF"
Caption "KSeF – import listy faktur"
BrandingText "KSeF"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\KSeF"
InstallDirRegKey HKLM "${UNINSTALL_KEY}" "InstallLocation"

!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "Polish"

; Program Files and HKLM need an administrator; without one (no UAC prompt,
; or a silent run by a plain user) the files would silently not be written.
!macro REQUIRE_ADMIN
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 != "admin"
    MessageBox MB_ICONSTOP "Do tej operacji potrzebne są uprawnienia administratora." /SD IDOK
    SetErrorLevel 740 ; ERROR_ELEVATION_REQUIRED
    Quit
  ${EndIf}
!macroend

Function .onInit
  !insertmacro REQUIRE_ADMIN
  SetShellVarContext all
  SetRegView 64
FunctionEnd

Function un.onInit
  !insertmacro REQUIRE_ADMIN
  SetShellVarContext all
  SetRegView 64
FunctionEnd

Section "KSeF"
  SetOutPath "$INSTDIR"
  ; The settings file is the user's: the program creates it at its first
  ; start, and no file of the installer ever takes its place.
  !include "${FILES_IN}"
  SetOutPath "$INSTDIR"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  CreateShortCut "$SMPROGRAMS\KSeF.lnk" "$INSTDIR\KSeF.exe" "" "$INSTDIR\KSeF.exe" 0

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "KSeF – import listy faktur"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\KSeF.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

Section "Uninstall"
  !include "${FILES_OUT}"
  Delete "$INSTDIR\${UNINSTALLER}"
  Delete "$SMPROGRAMS\KSeF.lnk"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  ; Not /r: the folder goes only when nothing of the user's is left in it.
  RMDir "$INSTDIR"
SectionEnd
