; The Windows installer: both programs in Program Files, a Start-menu entry with
; the program's icon, an uninstaller (listed in Settings' installed apps), and
; inbound firewall rules that let the cameras' discovery replies reach the
; programs, removed again on uninstall. Defines from package.sh: VERSION,
; PROGRAMS (the folder of velarion.exe and velarion-scan.exe), ICON, OUTFILE.
; A 64-bit installer, as the programs are: it writes the 64-bit registry and
; Program Files, and runs without the 32-bit layer (which Wine may lack).
Target amd64-unicode
SetCompressor /SOLID lzma
!include "MUI2.nsh"

Name "Velarion"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Velarion"
RequestExecutionLevel admin
BrandingText "Velarion ${VERSION}"
VIProductVersion "${VERSION}"
VIAddVersionKey "ProductName" "Velarion"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "FileDescription" "Velarion ${VERSION} setup"
; The version information names no copyright holder.
!pragma warning disable 9100

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
; No "run now" box: the program would run as the administrator the installer runs as.
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "English"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Velarion"
!define RULE "Velarion discovery replies"
!define SCAN_RULE "Velarion discovery replies (velarion-scan)"

; Cameras answer a search with datagrams to the program's own ports, from
; addresses that may lie outside the PC's subnet (a camera that needs new
; settings): the rules let UDP in for these two programs only.
!macro DeleteFirewallRules
  nsExec::ExecToLog 'netsh advfirewall firewall delete rule name="${RULE}"'
  Pop $0
  nsExec::ExecToLog 'netsh advfirewall firewall delete rule name="${SCAN_RULE}"'
  Pop $0
!macroend

Section "Velarion"
  SetShellVarContext all
  SetOutPath "$INSTDIR"
  File "${PROGRAMS}\velarion.exe"
  File "${PROGRAMS}\velarion-scan.exe"
  WriteUninstaller "$INSTDIR\uninstall.exe"
  CreateShortcut "$SMPROGRAMS\Velarion.lnk" "$INSTDIR\velarion.exe" "" "$INSTDIR\velarion.exe" 0

  !insertmacro DeleteFirewallRules
  nsExec::ExecToLog 'netsh advfirewall firewall add rule name="${RULE}" dir=in action=allow protocol=UDP program="$INSTDIR\velarion.exe" enable=yes'
  Pop $0
  nsExec::ExecToLog 'netsh advfirewall firewall add rule name="${SCAN_RULE}" dir=in action=allow protocol=UDP program="$INSTDIR\velarion-scan.exe" enable=yes'
  Pop $0

  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Velarion"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\velarion.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

; The users' caches and settings (%LOCALAPPDATA% and %APPDATA%\Velarion) stay.
Section "Uninstall"
  SetShellVarContext all
  !insertmacro DeleteFirewallRules
  Delete "$SMPROGRAMS\Velarion.lnk"
  Delete "$INSTDIR\velarion.exe"
  Delete "$INSTDIR\velarion-scan.exe"
  Delete "$INSTDIR\uninstall.exe"
  RMDir "$INSTDIR"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
SectionEnd
