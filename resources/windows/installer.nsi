; The Windows installer: the application, the demo, both command-line tools
; and the four typefaces. The uninstaller removes what this installed and
; leaves the user's settings and shows (%APPDATA%\Tarvik) alone.
; makensis -DSTAGE=<folder with the files> -DOUTFILE=<setup.exe> -DVERSION=<build tag> -DNUMERIC_VERSION=<a.b.c.d>
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
RequestExecutionLevel admin

!include "x64.nsh"
!include "WinMessages.nsh"

Name "Moravox"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Tarvik\Moravox"
InstallDirRegKey HKLM "Software\Tarvik\Moravox" "InstallDir"

VIProductVersion "${NUMERIC_VERSION}"
VIAddVersionKey "ProductName" "Moravox"
VIAddVersionKey "CompanyName" "Tarvik"
VIAddVersionKey "FileDescription" "Moravox installer"
VIAddVersionKey "FileVersion" "${VERSION}"
VIAddVersionKey "ProductVersion" "${VERSION}"
VIAddVersionKey "LegalCopyright" "Tarvik"

!define UNINSTALL_KEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Moravox"
!define FONTS_KEY "Software\Microsoft\Windows NT\CurrentVersion\Fonts"

Page directory
Page instfiles
UninstPage uninstConfirm
UninstPage instfiles

!macro InstallFont FILE NAME
  SetOutPath "$FONTS"
  File "${STAGE}\fonts\${FILE}"
  WriteRegStr HKLM "${FONTS_KEY}" "${NAME}" "${FILE}"
  System::Call 'gdi32::AddFontResourceW(w "$FONTS\${FILE}") i'
!macroend

!macro RemoveFont FILE NAME
  System::Call 'gdi32::RemoveFontResourceW(w "$FONTS\${FILE}") i'
  DeleteRegValue HKLM "${FONTS_KEY}" "${NAME}"
  Delete "$FONTS\${FILE}"
!macroend

Section "Moravox"
  SetRegView 64
  SetOutPath "$INSTDIR"
  File "${STAGE}\Moravox.exe"
  File "${STAGE}\Moravox-demo.exe"
  File "${STAGE}\moravox-export.exe"
  File "${STAGE}\moravox-console.exe"
  File "${STAGE}\LICENSE.txt"

  !insertmacro InstallFont "TarvikNotoSansHindi-R.ttf" "TARVIK Noto Sans Hindi R (TrueType)"
  !insertmacro InstallFont "TarvikNotoSansHindi-B.ttf" "TARVIK Noto Sans Hindi B (TrueType)"
  !insertmacro InstallFont "TarvikNotoSansCJKSC-R.otf" "TARVIK Noto Sans CJK SC R (OpenType)"
  !insertmacro InstallFont "TarvikNotoSansCJKSC-B.otf" "TARVIK Noto Sans CJK SC B (OpenType)"
  SendMessage ${HWND_BROADCAST} ${WM_FONTCHANGE} 0 0 /TIMEOUT=2000

  SetShellVarContext all
  CreateDirectory "$SMPROGRAMS\Tarvik"
  CreateShortCut "$SMPROGRAMS\Tarvik\Moravox.lnk" "$INSTDIR\Moravox.exe"

  WriteUninstaller "$INSTDIR\Uninstall.exe"
  WriteRegStr HKLM "Software\Tarvik\Moravox" "InstallDir" "$INSTDIR"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayName" "Moravox"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayVersion" "${VERSION}"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "Publisher" "Tarvik"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "DisplayIcon" "$INSTDIR\Moravox.exe"
  WriteRegStr HKLM "${UNINSTALL_KEY}" "UninstallString" '"$INSTDIR\Uninstall.exe"'
  WriteRegStr HKLM "${UNINSTALL_KEY}" "QuietUninstallString" '"$INSTDIR\Uninstall.exe" /S'
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoModify" 1
  WriteRegDWORD HKLM "${UNINSTALL_KEY}" "NoRepair" 1
SectionEnd

Section "Uninstall"
  SetRegView 64
  ; Only what the installer put here: a file of the user's in this folder stays, and so does the folder then.
  Delete "$INSTDIR\Moravox.exe"
  Delete "$INSTDIR\Moravox-demo.exe"
  Delete "$INSTDIR\moravox-export.exe"
  Delete "$INSTDIR\moravox-console.exe"
  Delete "$INSTDIR\LICENSE.txt"
  Delete "$INSTDIR\Uninstall.exe"
  RMDir "$INSTDIR"
  RMDir "$INSTDIR\.."

  !insertmacro RemoveFont "TarvikNotoSansHindi-R.ttf" "TARVIK Noto Sans Hindi R (TrueType)"
  !insertmacro RemoveFont "TarvikNotoSansHindi-B.ttf" "TARVIK Noto Sans Hindi B (TrueType)"
  !insertmacro RemoveFont "TarvikNotoSansCJKSC-R.otf" "TARVIK Noto Sans CJK SC R (OpenType)"
  !insertmacro RemoveFont "TarvikNotoSansCJKSC-B.otf" "TARVIK Noto Sans CJK SC B (OpenType)"
  SendMessage ${HWND_BROADCAST} ${WM_FONTCHANGE} 0 0 /TIMEOUT=2000

  SetShellVarContext all
  Delete "$SMPROGRAMS\Tarvik\Moravox.lnk"
  RMDir "$SMPROGRAMS\Tarvik"
  DeleteRegKey HKLM "${UNINSTALL_KEY}"
  DeleteRegKey HKLM "Software\Tarvik\Moravox"
  DeleteRegKey /ifempty HKLM "Software\Tarvik"
SectionEnd
