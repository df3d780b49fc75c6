; The Zavirev installer, made by scripts/package:
;   makensis -DVERSION=0.1.0 -DSTAGE=<folder of the files to install>
;            -DOUTFILE=<setup.exe> [-DHAVE_HELP] zavirev.nsi
;
; Installs for the current user by default (no administrator rights, the
; user's programs folder), for all users when chosen (Program Files; asks
; for elevation when needed). Command line:
;   /S            silent
;   /ALLUSERS     for all users        /CURRENTUSER  for the current user
;   /DESKTOP      with a desktop shortcut (the default in silent mode is none)
;   /D=dir        the installation folder; last, takes the rest of the line
; An earlier installation found in the list of installed programs is
; upgraded in place: same mode, same folder, its desktop shortcut kept.
; The uninstaller removes what the installer put down and nothing else: the
; settings under HKCU\Software\Veded\Zavirev and Zavirev.ini stay.

Unicode true
SetCompressor /SOLID lzma
RequestExecutionLevel user
ManifestDPIAware true

!include MUI2.nsh
!include LogicLib.nsh
!include FileFunc.nsh
!include nsDialogs.nsh
!include Sections.nsh

!define PRODUCT "Zavirev"
!define PUBLISHER "Zavirev developers"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Zavirev"
; FOLDERID_UserProgramFiles: %LOCALAPPDATA%\Programs
!define FOLDERID_USERPROGRAMFILES "{5CD7AEE2-2219-4A67-B85D-6C9CE15660CB}"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
BrandingText "${PRODUCT} ${VERSION}"
ShowInstDetails show
ShowUninstDetails show

VIProductVersion "${VERSION}.0"
VIFileVersion "${VERSION}.0"
VIAddVersionKey /LANG=1033 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1033 "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1033 "FileDescription" "${PRODUCT} ${VERSION} Setup"
VIAddVersionKey /LANG=1033 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1033 "LegalCopyright" "Copyright (c) 2026 ${PUBLISHER}"

Var AllUsers      ; 1: for all users
Var DirGiven      ; 1: /D chose the folder
Var Upgrade       ; 1: an earlier installation is being upgraded
Var Elevated      ; 1: started again with administrator rights
Var RadioMe
Var RadioAll

; ---- pages

!define MUI_ABORTWARNING
!define MUI_ICON "${NSISDIR}\Contrib\Graphics\Icons\modern-install.ico"
!define MUI_UNICON "${NSISDIR}\Contrib\Graphics\Icons\modern-uninstall.ico"

!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipWhenElevated
!insertmacro MUI_PAGE_WELCOME
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipWhenElevated
!insertmacro MUI_PAGE_LICENSE "${STAGE}\LICENSE.txt"
Page custom ModePage ModePageLeave
!insertmacro MUI_PAGE_COMPONENTS
!define MUI_PAGE_CUSTOMFUNCTION_PRE SkipWhenUpgrading
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\zavirev.exe"
!define MUI_FINISHPAGE_RUN_NOTCHECKED
!define MUI_FINISHPAGE_SHOWREADME "$INSTDIR\README.txt"
!define MUI_FINISHPAGE_SHOWREADME_NOTCHECKED
!insertmacro MUI_PAGE_FINISH

!define MUI_UNCONFIRMPAGE_TEXT_TOP "${PRODUCT} ${VERSION} will be removed from the folder below. Your sites and settings are kept for a later installation. Click Uninstall to go on."
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES

!insertmacro MUI_LANGUAGE "English"

; ---- what is installed

Section "${PRODUCT} (required)" SecProgram
  SectionIn RO
  Call CheckNotRunning
  SetOutPath "$INSTDIR"
  File "${STAGE}\zavirev.exe"
  File "${STAGE}\Dunzip32.dll"
  File "${STAGE}\README.txt"
  File "${STAGE}\LICENSE.txt"
  ; The help book of this version only: pages an older one had go.
  RMDir /r "$INSTDIR\help"
!ifdef HAVE_HELP
  SetOutPath "$INSTDIR\help"
  File /r "${STAGE}\help\*.*"
  SetOutPath "$INSTDIR"
!endif
  WriteUninstaller "$INSTDIR\uninstall.exe"
  ; Shortcuts are made again from the choices of this installation.
  Call RemoveShortcuts
SectionEnd

Section "Start menu shortcuts" SecStartMenu
  CreateDirectory "$SMPROGRAMS\${PRODUCT}"
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk" "$INSTDIR\zavirev.exe" "" "$INSTDIR\zavirev.exe" 0
!ifdef HAVE_HELP
  CreateShortcut "$SMPROGRAMS\${PRODUCT}\${PRODUCT} Help.lnk" "$INSTDIR\help\index.html"
!endif
SectionEnd

Section /o "Desktop shortcut" SecDesktop
  CreateShortcut "$DESKTOP\${PRODUCT}.lnk" "$INSTDIR\zavirev.exe" "" "$INSTDIR\zavirev.exe" 0
SectionEnd

Section "-Register"
  ; The entry in the list of installed programs. SHCTX is HKCU or HKLM,
  ; following the installation mode.
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\zavirev.exe,0"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr SHCTX "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "NoRepair" 1
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD SHCTX "${UNINSTALL_KEY}" "EstimatedSize" "$0"
SectionEnd

!insertmacro MUI_FUNCTION_DESCRIPTION_BEGIN
  !insertmacro MUI_DESCRIPTION_TEXT ${SecProgram} "The program, its unpacking library, the help book and the licence."
  !insertmacro MUI_DESCRIPTION_TEXT ${SecStartMenu} "A Start-menu folder with shortcuts to Zavirev and its help."
  !insertmacro MUI_DESCRIPTION_TEXT ${SecDesktop} "A shortcut to Zavirev on the desktop."
!insertmacro MUI_FUNCTION_DESCRIPTION_END

; ---- start

Function .onInit
  ${GetParameters} $R0
  StrCpy $AllUsers 0
  StrCpy $Upgrade 0
  StrCpy $Elevated 0
  ; /D= has already set $INSTDIR.
  StrCpy $DirGiven 0
  ${If} $INSTDIR != ""
    StrCpy $DirGiven 1
  ${EndIf}

  StrCpy $R3 0
  ClearErrors
  ${GetOptions} $R0 "/ALLUSERS" $R2
  ${IfNot} ${Errors}
    StrCpy $AllUsers 1
    StrCpy $R3 1
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/CURRENTUSER" $R2
  ${IfNot} ${Errors}
    StrCpy $AllUsers 0
    StrCpy $R3 1
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/ELEVATED" $R2
  ${IfNot} ${Errors}
    StrCpy $Elevated 1
  ${EndIf}
  ClearErrors
  ${GetOptions} $R0 "/DESKTOP" $R2
  ${IfNot} ${Errors}
    !insertmacro SelectSection ${SecDesktop}
  ${EndIf}

  ; An earlier installation of the chosen mode (of either, this user's
  ; first, when none was chosen) is upgraded in its folder.
  ${If} $R3 == 0
    ReadRegStr $R1 HKCU "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $R1 == ""
      ReadRegStr $R1 HKLM "${UNINSTALL_KEY}" "InstallLocation"
      ${If} $R1 != ""
        StrCpy $AllUsers 1
      ${EndIf}
    ${EndIf}
  ${ElseIf} $AllUsers == 1
    ReadRegStr $R1 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${Else}
    ReadRegStr $R1 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${EndIf}
  ${If} $R1 != ""
  ${AndIf} $DirGiven == 0
    StrCpy $Upgrade 1
    StrCpy $INSTDIR $R1
  ${EndIf}

  Call ApplyMode
  ${If} $Upgrade == 1
  ${AndIf} ${FileExists} "$DESKTOP\${PRODUCT}.lnk"
    !insertmacro SelectSection ${SecDesktop}
  ${EndIf}

  ; Where the mode page is not shown, rights are asked for now.
  ${If} ${Silent}
  ${OrIf} $Upgrade == 1
    Call RequireRights
  ${EndIf}
FunctionEnd

; Shell folders and the registry root follow the mode; the default folder
; too, unless /D or an earlier installation chose it.
Function ApplyMode
  ${If} $AllUsers == 1
    SetShellVarContext all
    ${If} $DirGiven == 0
    ${AndIf} $Upgrade == 0
      StrCpy $INSTDIR "$PROGRAMFILES\${PRODUCT}"
    ${EndIf}
  ${Else}
    SetShellVarContext current
    ${If} $DirGiven == 0
    ${AndIf} $Upgrade == 0
      GetKnownFolderPath $0 ${FOLDERID_USERPROGRAMFILES}
      ${If} $0 == ""
        StrCpy $0 "$LOCALAPPDATA\Programs"
      ${EndIf}
      StrCpy $INSTDIR "$0\${PRODUCT}"
    ${EndIf}
  ${EndIf}
FunctionEnd

; An installation for all users needs administrator rights: without them the
; installer starts itself again through the elevation prompt and ends.
Function RequireRights
  ${If} $AllUsers != 1
    Return
  ${EndIf}
  UserInfo::GetAccountType
  Pop $0
  ${If} $0 == "Admin"
    Return
  ${EndIf}
  ${If} $Elevated == 1
    MessageBox MB_ICONSTOP|MB_OK "Installing ${PRODUCT} for all users needs administrator rights." /SD IDOK
    Quit
  ${EndIf}
  ; The choices so far go along; /D= must be last.
  StrCpy $R0 "/ALLUSERS /ELEVATED"
  ${If} ${Silent}
    StrCpy $R0 "/S $R0"
  ${EndIf}
  ${If} ${SectionIsSelected} ${SecDesktop}
    StrCpy $R0 "$R0 /DESKTOP"
  ${EndIf}
  ${If} $DirGiven == 1
  ${OrIf} $Upgrade == 1
    StrCpy $R0 "$R0 /D=$INSTDIR"
  ${EndIf}
  ExecShellWait "runas" "$EXEPATH" "$R0"
  Quit
FunctionEnd

Function SkipWhenElevated
  ${If} $Elevated == 1
    Abort
  ${EndIf}
FunctionEnd

Function SkipWhenUpgrading
  ${If} $Upgrade == 1
    Abort
  ${EndIf}
FunctionEnd

Function ModePage
  ${If} $Upgrade == 1
  ${OrIf} $Elevated == 1
    Abort
  ${EndIf}
  !insertmacro MUI_HEADER_TEXT "Choose Users" "Choose for whom to install ${PRODUCT}."
  nsDialogs::Create 1018
  Pop $0
  ${NSD_CreateLabel} 0 0 100% 24u "Install ${PRODUCT} just for you, or for everyone who uses this computer."
  Pop $0
  ${NSD_CreateFirstRadioButton} 10u 32u -10u 12u "&Just for me (no administrator rights needed)"
  Pop $RadioMe
  ${NSD_CreateAdditionalRadioButton} 10u 50u -10u 12u "&Anyone who uses this computer (administrator rights needed)"
  Pop $RadioAll
  ${If} $AllUsers == 1
    ${NSD_Check} $RadioAll
  ${Else}
    ${NSD_Check} $RadioMe
  ${EndIf}
  nsDialogs::Show
FunctionEnd

Function ModePageLeave
  ${NSD_GetState} $RadioAll $0
  ${If} $0 == ${BST_CHECKED}
    StrCpy $AllUsers 1
  ${Else}
    StrCpy $AllUsers 0
  ${EndIf}
  Call ApplyMode
  Call RequireRights
FunctionEnd

; A running program keeps its files: ask for it to be closed first.
!macro CHECK_NOT_RUNNING un
Function ${un}CheckNotRunning
  ${IfNot} ${FileExists} "$INSTDIR\zavirev.exe"
    Return
  ${EndIf}
  ${Do}
    ClearErrors
    FileOpen $0 "$INSTDIR\zavirev.exe" a
    ${IfNot} ${Errors}
      FileClose $0
      Return
    ${EndIf}
    MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION "${PRODUCT} is running. Close every ${PRODUCT} window, then choose Retry." /SD IDCANCEL IDRETRY +2
    Abort "${PRODUCT} is running."
  ${Loop}
FunctionEnd
!macroend
!insertmacro CHECK_NOT_RUNNING ""
!insertmacro CHECK_NOT_RUNNING "un."

Function RemoveShortcuts
  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT} Help.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"
  Delete "$DESKTOP\${PRODUCT}.lnk"
FunctionEnd

; ---- the uninstaller

Function un.onInit
  ; The mode is the one of the installation in this folder.
  SetShellVarContext current
  ReadRegStr $R1 HKLM "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $R1 == $INSTDIR
    ReadRegStr $R2 HKCU "${UNINSTALL_KEY}" "InstallLocation"
    ${If} $R2 != $INSTDIR
      SetShellVarContext all
      UserInfo::GetAccountType
      Pop $0
      ${If} $0 != "Admin"
        MessageBox MB_ICONSTOP|MB_OK "${PRODUCT} was installed for all users: removing it needs administrator rights." /SD IDOK
        Quit
      ${EndIf}
    ${EndIf}
  ${EndIf}
FunctionEnd

Section "Uninstall"
  ; Only what the installer put down: anything else in the folder (a
  ; Zavirev.ini the user keeps there, logs, saved sessions) stays, and the
  ; folder with it.
  Call un.CheckNotRunning
  Delete "$INSTDIR\zavirev.exe"
  Delete "$INSTDIR\Dunzip32.dll"
  Delete "$INSTDIR\README.txt"
  Delete "$INSTDIR\LICENSE.txt"
  RMDir /r "$INSTDIR\help"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT}.lnk"
  Delete "$SMPROGRAMS\${PRODUCT}\${PRODUCT} Help.lnk"
  RMDir "$SMPROGRAMS\${PRODUCT}"
  Delete "$DESKTOP\${PRODUCT}.lnk"
  DeleteRegKey SHCTX "${UNINSTALL_KEY}"
  ; The user's sites and settings (HKCU\Software\Veded\Zavirev, Zavirev.ini)
  ; are kept for a later installation.
SectionEnd
