; The Windows installer of the VAT calculator, built by scripts/build-windows:
;   makensis -DVERSION=1.7 -DVERSION_QUAD=1.7.0.0 -DEXE=tva.exe -DICON=tva.ico -DOUTFILE=tva-1.7-setup.exe tva.nsi
; VERSION is the project's version as it is written; VERSION_QUAD the same
; in the four numbers Windows' version resources take.
; In French, for the current user only (no administrator rights asked):
; the program goes to %LOCALAPPDATA%\Programs\TVA, with an entry in the
; user's Start menu and in "Applications et fonctionnalités". /S installs
; and uninstalls silently. The uninstaller removes all it installed.
;
; One copy at a time: installed over a copy of any version, it replaces
; that copy where it is; told another folder (the folder page, or /D=), it
; installs there and then removes that copy with its own uninstaller. Over
; a newer version it asks first (silently it goes ahead: a deployment tool
; that runs an older installer means that version). Nothing is registered
; (Start-menu entry, uninstall entry) until every file is written.
;
; Exit codes, the installer's and the uninstaller's:
;   0  done;
;   1  the user said no (Annuler, or Non to replacing a newer version);
;   2  the calculator is open: nothing was touched (with /S, at once);
;   3  a file could not be written or removed: the installation stopped
;      and took away what it had written, or the uninstall stopped with
;      the program's entry still there to retry it.
; The uninstall entry's QuietUninstallString, what deployment tools run,
; waits for the uninstall and returns its exit code (see the section).

; A 64-bit installer for a 64-bit program (and Wine without its 32-bit half
; runs it).
Target amd64-unicode
; Windows draws the pages at the screen's scale (dialog units follow the
; font) instead of stretching them blurry at 150 and 200 %.
ManifestDPIAware true
!include "MUI2.nsh"
!include "FileFunc.nsh"
!include "LogicLib.nsh"
!include "WordFunc.nsh"

!ifndef VERSION | VERSION_QUAD | EXE | ICON | OUTFILE
  !error "VERSION, VERSION_QUAD, EXE, ICON and OUTFILE must be defined"
!endif

!define PRODUCT "Calculatrice de TVA"
!define PUBLISHER "Marelune"
!define SHORTCUT "$SMPROGRAMS\${PRODUCT}.lnk"
!define UNINSTALLER "desinstaller.exe"
!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\fr.marelune.tva"
; French puts a no-break space before : ? and inside « ».
!define NBSP " "

Name "${PRODUCT} ${VERSION}"
OutFile "${OUTFILE}"
RequestExecutionLevel user
InstallDir "$LOCALAPPDATA\Programs\TVA"
; Over an installed copy, its folder.
InstallDirRegKey HKCU "${UNINSTALL_KEY}" "InstallLocation"
SetCompressor /SOLID lzma
ShowInstDetails nevershow
ShowUninstDetails nevershow
; A file that cannot be written never offers Ignorer, which would go on
; and register a program that is not there (see the section).
AllowSkipFiles off

; The uninstaller is this program written out again, version resource and
; all: one description serves both. (A separate one needs a second build
; whose installer is run, under Wine here, to write the uninstaller.)
VIProductVersion "${VERSION_QUAD}"
VIAddVersionKey /LANG=1036 "ProductName" "${PRODUCT}"
VIAddVersionKey /LANG=1036 "FileDescription" "${PRODUCT} ${VERSION}${NBSP}: installation et désinstallation"
VIAddVersionKey /LANG=1036 "CompanyName" "${PUBLISHER}"
VIAddVersionKey /LANG=1036 "LegalCopyright" "${PUBLISHER}"
VIAddVersionKey /LANG=1036 "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=1036 "ProductVersion" "${VERSION}"

!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"
!define MUI_ABORTWARNING
!define MUI_PAGE_CUSTOMFUNCTION_PRE AskBeforeDowngrade
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!define MUI_FINISHPAGE_RUN "$INSTDIR\tva.exe"
!insertmacro MUI_PAGE_FINISH
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "French"

; The folder of the installed copy that the uninstall entry names, as
; FolderName gives it; empty when there is none, or no uninstaller there
; to remove it.
Var Installed
; 1 once the section writes into a folder that held no copy of the
; program: a failure then takes away all it wrote there.
Var Fresh

; The installer's functions and the uninstaller's are apart in NSIS (the
; latter named un.*): each macro below makes both.

; FolderName: the folder on the stack, replaced by its name as Windows
; resolves it (full, long form when it exists, no backslash at the end),
; so that two spellings of one folder compare equal with StrCmp and ==,
; which ignore case as Windows does.
!macro FOLDER_NAME UN
Function ${UN}FolderName
  Exch $0
  Push $1
  GetFullPathName $1 "$0"
  StrCmp $1 "" +2
  StrCpy $0 $1
  StrCpy $1 $0 1 -1
  StrCmp $1 "\" 0 +2
  StrCpy $0 $0 -1
  Pop $1
  Exch $0
FunctionEnd
!macroend
!insertmacro FOLDER_NAME ""
!insertmacro FOLDER_NAME "un."

; ShowCalculator: brings to the front the window of the calculator that
; runs from the folder $R0 (restored if minimized), so that the user sees
; which window the message asks to close. It raises it without taking the
; keyboard from the installer: the message then comes above it, and the
; installer's window, which Windows leaves where it is when the message
; that belongs to it comes up, stays under it. Uses $1 to $5. (The System
; plugin it calls costs the installer 11 KB: 3,063,403 bytes without this
; function, 3,074,224 with it.)
!define PROCESS_QUERY_LIMITED_INFORMATION 0x1000
!define HWND_TOP 0
!define SWP_NOSIZE_NOMOVE_NOACTIVATE 0x13
!macro SHOW_CALCULATOR UN
Function ${UN}ShowCalculator
  StrCpy $1 0
  next:
    FindWindow $1 "" "" 0 $1
    StrCmp $1 0 done
    System::Call "user32::IsWindowVisible(p r1) i .r2"
    StrCmp $2 0 next
    System::Call "user32::GetWindowThreadProcessId(p r1, *i .r3)"
    System::Call "kernel32::OpenProcess(i ${PROCESS_QUERY_LIMITED_INFORMATION}, i 0, i r3) p .r4"
    StrCmp $4 0 next
    StrCpy $5 ""
    System::Call "kernel32::QueryFullProcessImageNameW(p r4, i 0, w .r5, *i ${NSIS_MAX_STRLEN})"
    System::Call "kernel32::CloseHandle(p r4)"
    StrCmp $5 "$R0\tva.exe" 0 next
  System::Call "user32::IsIconic(p r1) i .r2"
  StrCmp $2 0 +2
  System::Call "user32::ShowWindow(p r1, i ${SW_SHOWNOACTIVATE})"
  System::Call "user32::SetWindowPos(p r1, p ${HWND_TOP}, i 0, i 0, i 0, i 0, i ${SWP_NOSIZE_NOMOVE_NOACTIVATE})"
  done:
FunctionEnd
!macroend
!insertmacro SHOW_CALCULATOR ""
!insertmacro SHOW_CALCULATOR "un."

; WaitUntilClosed: waits for the calculator in the folder $R0 to be closed.
; Windows lets no one open a running program's file for writing: while the
; calculator runs, its tva.exe can be neither replaced nor deleted, and
; going on would leave half of one version with half of another (or an
; uninstall entry with no program). Nothing is touched until it is closed:
; on screen the calculator comes to the front, just under the message
; asking to close it; in silent mode the answer is Annuler, and the
; install or uninstall stops with exit code 2. WHAT is what goes on. Uses
; $0 to $5.
!macro WAIT_UNTIL_CLOSED UN WHAT
Function ${UN}WaitUntilClosed
  retry:
  ClearErrors
  IfFileExists "$R0\tva.exe" 0 closed
  FileOpen $0 "$R0\tva.exe" a
  IfErrors running
  FileClose $0
  Goto closed
  running:
  IfSilent +2
  Call ${UN}ShowCalculator
  MessageBox MB_RETRYCANCEL|MB_ICONEXCLAMATION \
    "La ${PRODUCT} est ouverte. Fermez-la, puis réessayez pour continuer ${WHAT}." \
    /SD IDCANCEL IDRETRY retry
  SetErrorLevel 2
  Abort
  closed:
FunctionEnd
!macroend
!insertmacro WAIT_UNTIL_CLOSED "" "l'installation"
!insertmacro WAIT_UNTIL_CLOSED "un." "la désinstallation"

; DeleteUninstaller: deletes the uninstaller in the folder $R0, and the
; folder if that leaves it empty, waiting up to 10 s for the processes that
; still run the uninstaller to end (Windows deletes no running program's
; file). Only while no program is in that folder: an installation made
; there meanwhile keeps its uninstaller.
!macro DELETE_UNINSTALLER UN
Function ${UN}DeleteUninstaller
  Push $0
  StrCpy $0 0
  retry:
  IfFileExists "$R0\tva.exe" done
  Delete "$R0\${UNINSTALLER}"
  IfFileExists "$R0\${UNINSTALLER}" 0 deleted
  IntOp $0 $0 + 1
  IntCmp $0 100 done
  Sleep 100
  Goto retry
  deleted:
  ; Windows does not remove the current folder.
  SetOutPath "$TEMP"
  RMDir "$R0"
  done:
  Pop $0
FunctionEnd
!macroend
!insertmacro DELETE_UNINSTALLER ""
!insertmacro DELETE_UNINSTALLER "un."

Function .onInit
  SetShellVarContext current
  ReadRegStr $Installed HKCU "${UNINSTALL_KEY}" "InstallLocation"
  ${If} $Installed != ""
  ${AndIf} ${FileExists} "$Installed\${UNINSTALLER}"
    Push $Installed
    Call FolderName
    Pop $Installed
  ${Else}
    StrCpy $Installed ""
  ${EndIf}
FunctionEnd

; Over a newer version the user is asked first; Non ends the installer
; with exit code 1, as Annuler does. (A page function: silently, with no
; pages, the older version goes ahead.)
Function AskBeforeDowngrade
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "DisplayVersion"
  StrCmp $0 "" done
  ${VersionCompare} $0 "${VERSION}" $1
  StrCmp $1 1 0 done
  MessageBox MB_YESNO|MB_ICONQUESTION|MB_DEFBUTTON2 \
    "La ${PRODUCT} installée (version $0) est plus récente que celle-ci (version ${VERSION}). La remplacer quand même par la version ${VERSION}${NBSP}?" \
    IDYES done
  SetErrorLevel 1
  Quit
  done:
FunctionEnd

; What a failed installation wrote goes: in a folder that held no copy of
; the program, its files and the folder if that leaves it empty, and the
; Start-menu entry and the uninstall entry if none named a copy before.
; In an installed copy's folder, what was replaced stays replaced: the
; same files in the same places, which its entry still names and its
; uninstaller removes, whichever version wrote them.
Function RollBack
  StrCmp $Fresh 1 0 done
  Delete "$INSTDIR\tva.exe"
  Delete "$INSTDIR\${UNINSTALLER}"
  ; Windows does not remove the current folder.
  SetOutPath "$TEMP"
  RMDir "$INSTDIR"
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  StrCmp $0 "$INSTDIR" 0 done
  Delete "${SHORTCUT}"
  DeleteRegKey HKCU "${UNINSTALL_KEY}"
  done:
FunctionEnd

; Stops the installation, with a message and exit code 3, after taking
; away what it wrote.
!macro FAIL MESSAGE
  Call RollBack
  MessageBox MB_OK|MB_ICONSTOP "${MESSAGE}" /SD IDOK
  SetErrorLevel 3
  Abort
!macroend

; NSIS's own stop when a file breaks off halfway (a full disk): it has
; said so in its message.
Function .onInstFailed
  Call RollBack
  GetErrorLevel $0
  StrCmp $0 -1 0 +2
  SetErrorLevel 3
FunctionEnd

Section "TVA"
  SetShellVarContext current
  Push $INSTDIR
  Call FolderName
  Pop $R0
  Call WaitUntilClosed
  ; An installed copy elsewhere is removed once this one is written: it
  ; must be closed too.
  StrCpy $R1 ""
  ${If} $Installed != ""
  ${AndIf} $Installed != $R0
    StrCpy $R1 $Installed
    StrCpy $R0 $R1
    Call WaitUntilClosed
  ${EndIf}

  ; A file that cannot be written (a folder the user may not write in, as
  ; C:\Program Files is for most) sets the error flag rather than asking
  ; Abandonner, Réessayer or Ignorer (SetOverwrite try), and the
  ; installation stops there.
  StrCpy $Fresh 1
  ${If} ${FileExists} "$INSTDIR\tva.exe"
  ${OrIf} ${FileExists} "$INSTDIR\${UNINSTALLER}"
    StrCpy $Fresh 0
  ${EndIf}
  SetOverwrite try
  ClearErrors
  SetOutPath "$INSTDIR"
  File "/oname=tva.exe" "${EXE}"
  WriteUninstaller "$INSTDIR\${UNINSTALLER}"
  ${If} ${Errors}
    !insertmacro FAIL "Impossible d'écrire dans le dossier «${NBSP}$INSTDIR${NBSP}». L'installation est annulée.$\nChoisissez un dossier où vous pouvez écrire, puis relancez l'installation."
  ${EndIf}

  ; The copy elsewhere goes by its own uninstaller, run where it is (_?=)
  ; so that ExecWait waits for it. Its own file is left to whoever removes
  ; it after it ends: its helper (see the uninstaller), or here, for
  ; uninstallers before 1.8.
  ${If} $R1 != ""
    ClearErrors
    ExecWait '"$R1\${UNINSTALLER}" /S _?=$R1' $0
    ${If} ${Errors}
    ${OrIf} $0 != 0
      !insertmacro FAIL "La ${PRODUCT} installée dans «${NBSP}$R1${NBSP}» n'a pas pu être désinstallée. L'installation est annulée."
    ${EndIf}
    StrCpy $R0 $R1
    Call DeleteUninstaller
    ; The shortcut's working folder.
    SetOutPath "$INSTDIR"
  ${EndIf}

  ClearErrors
  CreateShortcut "${SHORTCUT}" "$INSTDIR\tva.exe" "" "$INSTDIR\tva.exe" 0
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayName" "${PRODUCT}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "Publisher" "${PUBLISHER}"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\tva.exe"
  WriteRegStr HKCU "${UNINSTALL_KEY}" "InstallLocation" "$INSTDIR"
  ; What "Applications et fonctionnalités" runs: the uninstaller hands
  ; over to a copy of itself in the temporary files, which can remove the
  ; uninstaller's own file, and returns at once.
  WriteRegStr HKCU "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\${UNINSTALLER}"'
  ; What deployment tools run, and wait for: _?= runs the uninstaller
  ; where it is, without that copy, so that its process lasts as long as
  ; the uninstall and its exit code is the uninstall's: when it ends, the
  ; program, the Start-menu entry and this entry are gone, and its own
  ; file and folder follow at once (see the end of the uninstall section).
  ; _?= comes last, unquoted even with spaces.
  WriteRegStr HKCU "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\${UNINSTALLER}" /S _?=$INSTDIR'
  ; The size the installed applications list shows, in KiB.
  ${GetSize} "$INSTDIR" "/S=0K" $0 $1 $2
  IntFmt $0 "0x%08X" $0
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "EstimatedSize" "$0"
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKCU "${UNINSTALL_KEY}" "NoRepair" 1
  ${If} ${Errors}
    !insertmacro FAIL "Impossible d'inscrire la ${PRODUCT} dans le menu Démarrer et la liste des applications. L'installation est annulée."
  ${EndIf}
SectionEnd

; The uninstaller's helper, started with /NETTOYER by an uninstaller that
; ran where it is (_?=) and could not delete its own running file: it runs
; as NSIS's copy of the uninstaller in the temporary files (see the end of
; the uninstall section), waits for the uninstaller to end, deletes it and
; its folder if that leaves it empty, and ends. Never where a program is
; installed.
Function un.onInit
  SetShellVarContext current
  ${GetParameters} $0
  ${GetOptions} $0 "/NETTOYER" $1
  ${IfNot} ${Errors}
    Push $INSTDIR
    Call un.FolderName
    Pop $R0
    Call un.DeleteUninstaller
    Quit
  ${EndIf}
FunctionEnd

Section "Uninstall"
  SetShellVarContext current
  Push $INSTDIR
  Call un.FolderName
  Pop $R0
  Call un.WaitUntilClosed

  ; The program first: while it is there, so is the entry to remove it.
  Delete "$R0\tva.exe"
  ${If} ${FileExists} "$R0\tva.exe"
    MessageBox MB_OK|MB_ICONSTOP \
      "Impossible de supprimer «${NBSP}$R0\tva.exe${NBSP}». La désinstallation est annulée." /SD IDOK
    SetErrorLevel 3
    Abort
  ${EndIf}

  ; The Start-menu entry and the uninstall entry belong to the copy the
  ; entry names: another copy (one an older installer left elsewhere)
  ; leaves them to it.
  ReadRegStr $0 HKCU "${UNINSTALL_KEY}" "InstallLocation"
  Push $0
  Call un.FolderName
  Pop $0
  ${If} $0 == $R0
    Delete "${SHORTCUT}"
    DeleteRegKey HKCU "${UNINSTALL_KEY}"
  ${EndIf}

  ; Only if empty: files the user put there stay. Windows does not remove
  ; the current folder.
  Delete "$R0\${UNINSTALLER}"
  SetOutPath "$TEMP"
  RMDir "$R0"
  ; Run where it is (_?=), this uninstaller is still running its file,
  ; which Windows neither deletes nor, NSIS holding it open, moves: its
  ; helper does, once it has ended. Started without _?=, the uninstaller
  ; copies itself to the temporary files and runs the copy with /NETTOYER,
  ; as it does for an uninstall on screen, and ends at once. This process's
  ; exit code is then the uninstall's, and its file and folder go moments
  ; after it.
  ${If} ${FileExists} "$R0\${UNINSTALLER}"
    Exec '"$R0\${UNINSTALLER}" /NETTOYER'
  ${EndIf}
SectionEnd
