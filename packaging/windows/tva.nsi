; The Windows installer of the VAT calculator, built by scripts/build-windows:
;   makensis -DVERSION=1.7 -DVERSION_QUAD=1.7.0.0 -DEXE=tva.exe -DICON=tva.ico -DOUTFILE=tva-1.7-setup.exe tva.nsi
; VERSION is the project's version as it is written; VERSION_QUAD the same
; in the four numbers Windows' version resources take.
; In French, for the current user only (no administrator rights asked):
; the program goes to %LOCALAPPDATA%\Programs\TVA, with an entry in the
; user's Start menu and in "Applications et fonctionnalités". /S installs
; and uninstalls silently. The uninstaller removes all it installed.
; Installing over an installed copy, of any version, replaces it where it
; is. Neither the installer nor the uninstaller touches anything while the
; calculator runs: they ask for it to be closed (with /S they give up at
; once, with exit code 2).

; A 64-bit installer for a 64-bit program (and Wine without its 32-bit half
; runs it).
Target amd64-unicode
!include "MUI2.nsh"
!include "FileFunc.nsh"

!ifndef VERSION | VERSION_QUAD | EXE | ICON | OUTFILE
  !error "VERSION, VERSION_QUAD, EXE, ICON and OUTFILE must be defined"
!endif

!define PRODUCT "Calculatrice de TVA"
!define PUBLISHER "Marelune"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT}.lnk"
!define UNINSTALLER "desinstaller.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\fr.marelune.tva"

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\TVA"
; Over an installed copy, its folder: a second copy elsewhere would leave
; the first one behind, with no entry left to uninstall it.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
SetCompressor /SOLID lzma
ShowInstDetails nevershow
ShowUninstDetails nevershow

VIProductVersion "${VERSION_QUAD}"
VIAddVersionKey /LANG=1036 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1036 "FileDescription" "Installation de la ${PRODUCT} ${VERSION}"
VIAddVersionKey /LANG=1036 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1036 "LegalCopyright" "${PUBLISHER}"
VIAddVersionKey /LANG=1036 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1036 "ProductVersion" "${VERSION}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\tva.exe"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "French"

; Windows lets no one open a running program's file for writing: while the
; calculator runs, its tva.exe can be neither replaced nor deleted, and
; going on would leave half of one version with half of another (or an
; uninstall entry with no program). Nothing is touched until it is closed.
; In silent mode the answer is Annuler: the install or uninstall stops,
; with exit code 2. (Once in a section: its labels are the section's.)
!macro WAIT_UNTIL_CLOSED WHAT
  retry:
  ClearErrors
  IfFileExists "$INSTDIR\tva.exe" 0 closed
  FileOpen $0 "$INSTDIR\tva.exe" a
  IfErrors running
  FileClose $0
  Goto closed
  running:
  MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
    "La ${PRODUCT} est ouverte. Fermez-la, puis réessayez pour continuer ${WHAT}." \
    /SD IDCANCEL IDRETRY retry
  Abort
  closed:
!macroend

Section "TVA"
  SetShellVarContext current
  !insertmacro WAIT_UNTIL_CLOSED "l'installation"
  SetOutPath "$INSTDIR"
  File "/oname=tva.exe" "${EXE}"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  CreateShortcut "${SHORTCUT}" "$INSTDIR\tva.exe" "" "$INSTDIR\tva.exe" 0

  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tva.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S'
  ; The size the installed applications list shows, in KiB.
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetShellVarContext current
  !insertmacro WAIT_UNTIL_CLOSED "la désinstallation"
  Delete "${SHORTCUT}"
  Delete "$INSTDIR\tva.exe"
  Delete "$INSTDIR\${UNINSTALLER}"
  ; Only if empty: files the user put there stay.
  RMDir "$INSTDIR"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
SectionEnd
