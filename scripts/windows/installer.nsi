; Tarvolin's installer, in German: into Program Files or a folder chosen, a Start-menu entry with
; the icon that starts the program in the user's documents folder, an uninstaller in the system's
; list of programs. It never replaces a file it did not put there itself, and writes the list of
; what it put there into the folder; the uninstaller removes what that list names, the folders
; the installer made and nothing else. /S installs and uninstalls without asking, /D=FOLDER
; chooses the folder.
; VERSION: the project's version; STAGE: the folder to install; FILES: the list of its files and
; folders (package.sh writes it); ICON, OUTFILE.
; A 64-bit installer for a 64-bit program: it runs where no 32-bit layer is.
Unicode true
Target amd64-unicode
SetCompressor /SOLID lzma
ManifestDPIAware true
ManifestLongPathAware true
ManifestSupportedOS all
RequestExecutionLevel admin

!include "MUI2.nsh"
!include "LogicLib.nsh"
!include "StrFunc.nsh"
!include "TextFunc.nsh"
${StrStr}
${UnStrStr}

Name "Tarvolin ${VERSION}"
BrandingText "Tarvolin ${VERSION}"
OutFile "${OUTFILE}"
InstallDir "$PROGRAMFILES64\Tarvolin"
!define MUI_ICON "${ICON}"
!define MUI_UNICON "${ICON}"

!define UNINSTKEY "Software\Microsoft\Windows\CurrentVersion\Uninstall\Tarvolin"
; What the installer put into the folder: "F" a file, "D" a folder it made, "I" the folder itself.
!define LISTNAME "Tarvolin-Installation.txt"

!define MUI_PAGE_CUSTOMFUNCTION_LEAVE CheckFolder
!insertmacro MUI_PAGE_DIRECTORY
!insertmacro MUI_PAGE_INSTFILES
!insertmacro MUI_UNPAGE_CONFIRM
!insertmacro MUI_UNPAGE_INSTFILES
!insertmacro MUI_LANGUAGE "German"

VIProductVersion "${VERSION4}"
VIFileVersion "${VERSION4}"
VIAddVersionKey /LANG=${LANG_GERMAN} "ProductName" "Tarvolin"
VIAddVersionKey /LANG=${LANG_GERMAN} "ProductVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_GERMAN} "FileVersion" "${VERSION}"
VIAddVersionKey /LANG=${LANG_GERMAN} "FileDescription" "Installation von Tarvolin"
VIAddVersionKey /LANG=${LANG_GERMAN} "CompanyName" "Tarvolin-Projekt"
VIAddVersionKey /LANG=${LANG_GERMAN} "LegalCopyright" "© 2026 Tarvolin-Projekt"

Var Foreign
Var List
Var MadeFolder
Var Folders

; Reads the list an install wrote into $INSTDIR: deletes the files it names and the folders it
; made (the innermost first, and only where they are empty again); sets $MadeFolder where the
; install made $INSTDIR itself. For the installer and the uninstaller, each with its own helpers.
!macro ReadList FUNCTION TRIM FIND
Function ${FUNCTION}
    StrCpy $MadeFolder 0
    StrCpy $Folders 0
    ClearErrors
    FileOpen $List "$INSTDIR\${LISTNAME}" r
    ${If} ${Errors}
        Return
    ${EndIf}
    ${Do}
        ClearErrors
        FileRead $List $0
        ${If} ${Errors}
            ${Break}
        ${EndIf}
        ${${TRIM}} $0 $0
        StrCpy $1 $0 1
        StrCpy $2 $0 "" 2
        ; Only names inside the folder, as an install writes them.
        ${${FIND}} $3 $2 ".."
        ${If} $3 == ""
            ${${FIND}} $3 $2 ":"
        ${EndIf}
        StrCpy $4 $2 1
        ${If} $3 != ""
        ${OrIf} $4 == "\"
            ${Continue}
        ${EndIf}
        ${If} $1 == "I"
            StrCpy $MadeFolder 1
        ${ElseIf} $1 == "F"
            Delete "$INSTDIR\$2"
        ${ElseIf} $1 == "D"
            Push $2
            IntOp $Folders $Folders + 1
        ${EndIf}
    ${Loop}
    FileClose $List
    ${DoWhile} $Folders > 0
        Pop $2
        RMDir "$INSTDIR\$2"
        IntOp $Folders $Folders - 1
    ${Loop}
FunctionEnd
!macroend
!insertmacro ReadList ReadList TrimNewLines StrStr
!insertmacro ReadList un.ReadList un.TrimNewLines UnStrStr

; Whether the entry $0 of $INSTDIR is one an earlier install listed: a file of Tarvolin's own.
Function IsListed
    StrCpy $1 0
    ClearErrors
    FileOpen $List "$INSTDIR\${LISTNAME}" r
    ${If} ${Errors}
        Return
    ${EndIf}
    ${Do}
        ClearErrors
        FileRead $List $2
        ${If} ${Errors}
            ${Break}
        ${EndIf}
        ${TrimNewLines} $2 $2
        ${If} $2 == "F $0"
            StrCpy $1 1
            ${Break}
        ${EndIf}
    ${Loop}
    FileClose $List
FunctionEnd

; A file to be installed at $0 (from $INSTDIR) that is there already and not from an earlier
; install goes into $Foreign; so does a file where a folder is to be made.
!macro FileFree NAME
    StrCpy $0 "${NAME}"
    ${If} ${FileExists} "$INSTDIR\$0"
        Call IsListed
        ${If} $1 == 0
            StrCpy $Foreign "$0"
        ${EndIf}
    ${EndIf}
!macroend
!macro FolderFree NAME
    ${If} ${FileExists} "$INSTDIR\${NAME}"
    ${AndIfNot} ${FileExists} "$INSTDIR\${NAME}\*.*"
        StrCpy $Foreign "${NAME}"
    ${EndIf}
!macroend
!macro Folder NAME
    ${IfNot} ${FileExists} "$INSTDIR\${NAME}\*.*"
        CreateDirectory "$INSTDIR\${NAME}"
        FileWrite $List "D ${NAME}$\r$\n"
    ${EndIf}
!macroend
!macro File FOLDER NAME
    SetOutPath "$INSTDIR\${FOLDER}"
    File "${STAGE}\${FOLDER}\${NAME}"
    FileWrite $List "F ${FOLDER}\${NAME}$\r$\n"
!macroend
!macro TopFile NAME
    SetOutPath "$INSTDIR"
    File "${STAGE}\${NAME}"
    FileWrite $List "F ${NAME}$\r$\n"
!macroend
!include "${FILES}"

; Finds a file of another's in the way of the install, into $Foreign.
Function FindForeign
    StrCpy $Foreign ""
    !insertmacro TarvolinFree
    !insertmacro FileFree "uninstall.exe"
FunctionEnd

Function CheckFolder
    Call FindForeign
    ${If} $Foreign != ""
        MessageBox MB_OK|MB_ICONSTOP "Im Ordner $INSTDIR gibt es schon „$Foreign“, das nicht von \
            Tarvolin stammt. Tarvolin ersetzt keine fremden Dateien: Bitte wählen Sie einen \
            anderen Ordner." /SD IDOK
        Abort
    ${EndIf}
FunctionEnd

Section
    SetShellVarContext all
    SetRegView 64
    ; The folder page is not shown under /S.
    Call FindForeign
    ${If} $Foreign != ""
        MessageBox MB_OK|MB_ICONSTOP "Im Ordner $INSTDIR gibt es schon „$Foreign“, das nicht von \
            Tarvolin stammt. Tarvolin ersetzt keine fremden Dateien." /SD IDOK
        SetErrorLevel 2
        Quit
    ${EndIf}
    ; An earlier install's files give way to this one's; whether it made the folder stays known.
    ${If} ${FileExists} "$INSTDIR\${LISTNAME}"
        Call ReadList
    ${ElseIfNot} ${FileExists} "$INSTDIR\*.*"
        StrCpy $MadeFolder 1
    ${EndIf}
    CreateDirectory "$INSTDIR"
    FileOpen $List "$INSTDIR\${LISTNAME}" w
    ${If} $MadeFolder == 1
        FileWrite $List "I$\r$\n"
    ${EndIf}
    !insertmacro TarvolinInstall
    WriteUninstaller "$INSTDIR\uninstall.exe"
    FileWrite $List "F uninstall.exe$\r$\n"
    FileClose $List
    ; The entry starts the program in the documents folder of whoever starts it, which the shell
    ; finds from the variable when it starts the program.
    StrCpy $OUTDIR "%USERPROFILE%\Documents"
    CreateShortCut "$SMPROGRAMS\Tarvolin.lnk" "$INSTDIR\tarvolin.exe" "" "$INSTDIR\tarvolin.exe" 0
    WriteRegStr HKLM "${UNINSTKEY}" "DisplayName" "Tarvolin"
    WriteRegStr HKLM "${UNINSTKEY}" "DisplayVersion" "${VERSION}"
    WriteRegStr HKLM "${UNINSTKEY}" "Publisher" "Tarvolin-Projekt"
    WriteRegStr HKLM "${UNINSTKEY}" "DisplayIcon" "$INSTDIR\tarvolin.exe"
    WriteRegStr HKLM "${UNINSTKEY}" "InstallLocation" "$INSTDIR"
    WriteRegStr HKLM "${UNINSTKEY}" "UninstallString" '"$INSTDIR\uninstall.exe"'
    WriteRegStr HKLM "${UNINSTKEY}" "QuietUninstallString" '"$INSTDIR\uninstall.exe" /S'
    WriteRegDWORD HKLM "${UNINSTKEY}" "NoModify" 1
    WriteRegDWORD HKLM "${UNINSTKEY}" "NoRepair" 1
SectionEnd

; Only what the list names goes; the user's log lives in the user's own folder.
Section "Uninstall"
    SetShellVarContext all
    SetRegView 64
    Delete "$SMPROGRAMS\Tarvolin.lnk"
    Call un.ReadList
    Delete "$INSTDIR\${LISTNAME}"
    ${If} $MadeFolder == 1
        RMDir "$INSTDIR"
    ${EndIf}
    DeleteRegKey HKLM "${UNINSTKEY}"
SectionEnd
