#!/usr/bin/env bash
# Makes the portable zip and the installer from a Windows build folder:
#   BUILD/Tarvolin-VERSION-win64.zip    a folder that runs where it is unpacked
#   BUILD/Tarvolin-VERSION-setup.exe    NSIS: Program Files, Start menu, uninstaller, /S
#   BUILD/SHA256SUMS                    the checksums of the two
#   scripts/windows/package.sh BUILD
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
qt=$("$here/qt.sh" | tail -1)
gumbo=$("$here/gumbo.sh" | tail -1)
version=$(sed -n 's/^project(Tarvolin VERSION \([0-9.]*\).*/\1/p' "$here/../../CMakeLists.txt")
gcc=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
pthread=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libwinpthread-1.dll)")

stage=$build/package/Tarvolin-$version
rm -rf "$build/package"
mkdir -p "$stage/platforms" "$stage/styles" "$stage/translations" "$stage/licences"
cp "$build/tarvolin.exe" "$build/tarvolin.com" "$build/libtarvolin_window.dll" "$stage/"
cp "$qt"/bin/Qt6Core.dll "$qt"/bin/Qt6Gui.dll "$qt"/bin/Qt6Widgets.dll "$stage/"
cp "$gcc/libstdc++-6.dll" "$gcc/libgcc_s_seh-1.dll" "$pthread/libwinpthread-1.dll" "$stage/"
cp "$qt/plugins/platforms/qwindows.dll" "$stage/platforms/"
cp "$qt/plugins/styles/qwindowsvistastyle.dll" "$stage/styles/"
cp /usr/share/qt6/translations/qtbase_de.qm "$stage/translations/"
# Qt finds its plugins and translations beside the program.
printf '[Paths]\nPrefix = .\nPlugins = .\nTranslations = translations\n' >"$stage/qt.conf"
# The licences Qt (LGPL 3) and the MinGW runtime (GCC runtime exception, winpthreads) ask to ship.
cp /usr/share/doc/qt6-base-dev/copyright "$stage/licences/Qt.txt" 2>/dev/null \
    || cp /usr/share/doc/libqt6core6/copyright "$stage/licences/Qt.txt"
cp /usr/share/common-licenses/LGPL-3 "$stage/licences/LGPL-3.txt"
cp /usr/share/common-licenses/GPL-3 "$stage/licences/GPL-3.txt"
cp /usr/share/doc/gcc-mingw-w64-base/copyright "$stage/licences/MinGW-w64-GCC.txt"
cp /usr/share/doc/mingw-w64-x86-64-dev/copyright "$stage/licences/MinGW-w64-runtime.txt"
# The HTML5 parser built into the program (Apache 2.0).
cp "$gumbo/COPYING" "$stage/licences/gumbo.txt"
for f in "$stage"/licences/*.txt; do sed -i 's/$/\r/' "$f"; done
# Shipped without debugging symbols or symbol tables: Debian's runtime DLLs carry theirs, and the
# program is built with its own. A DLL's exports are a table of their own, which stays.
find "$stage" \( -name '*.dll' -o -name '*.exe' -o -name '*.com' \) \
    -exec x86_64-w64-mingw32-strip --strip-all {} +

# What the installer puts where, one line a folder and a file, for it to check and to list.
files=$build/package/files.nsh
folders=$(cd "$stage" && find . -mindepth 1 -type d | sed 's|^\./||' | LC_ALL=C sort)
entries=$(cd "$stage" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
{
    echo '!macro TarvolinFree'
    for d in $folders; do echo "    !insertmacro FolderFree \"${d//\//\\}\""; done
    for f in $entries; do echo "    !insertmacro FileFree \"${f//\//\\}\""; done
    echo '!macroend'
    echo '!macro TarvolinInstall'
    for d in $folders; do echo "    !insertmacro Folder \"${d//\//\\}\""; done
    for f in $entries; do
        if [[ $f == */* ]]; then
            echo "    !insertmacro File \"${f%/*}\" \"${f##*/}\""
        else
            echo "    !insertmacro TopFile \"$f\""
        fi
    done
    echo '!macroend'
} >"$files"

# The four parts of the version Windows' version information takes: 1.2 is 1.2.0.0.
version4=$version
while [ "$(tr -cd . <<<"$version4" | wc -c)" -lt 3 ]; do version4=$version4.0; done

zip=Tarvolin-$version-win64.zip
setup=Tarvolin-$version-setup.exe
rm -f "$build/$zip" "$build/$setup" "$build/SHA256SUMS"
(cd "$build/package" && zip -qr "$build/$zip" "Tarvolin-$version")
makensis -V2 -DVERSION="$version" -DVERSION4="$version4" -DSTAGE="$stage" -DFILES="$files" \
    -DICON="$build/app/tarvolin.ico" -DOUTFILE="$build/$setup" "$here/installer.nsi"
# Beside the downloads, so that a user can tell a damaged or altered one.
(cd "$build" && sha256sum "$zip" "$setup" >SHA256SUMS)
echo "$build/$zip"
echo "$build/$setup"
echo "$build/SHA256SUMS"
