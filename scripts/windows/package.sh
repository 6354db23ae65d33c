#!/usr/bin/env bash
# Makes the portable zip and the installer from a Windows build folder:
#   BUILD/Tarvolin-VERSION-win64.zip    a folder that runs where it is unpacked
#   BUILD/Tarvolin-VERSION-setup.exe    NSIS: Program Files, Start menu, uninstaller, /S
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
# Debian's runtime DLLs carry their debugging symbols.
find "$stage" -name '*.dll' -exec x86_64-w64-mingw32-strip --strip-unneeded {} +

zip=$build/Tarvolin-$version-win64.zip
rm -f "$zip"
(cd "$build/package" && zip -qr "$zip" "Tarvolin-$version")
makensis -V2 -DVERSION="$version" -DSTAGE="$stage" -DICON="$build/app/tarvolin.ico" \
    -DOUTFILE="$build/Tarvolin-$version-setup.exe" "$here/installer.nsi"
echo "$zip"
echo "$build/Tarvolin-$version-setup.exe"
