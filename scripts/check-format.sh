#!/usr/bin/env bash
# Fails, naming the places, where a C++ file of the tree is not laid out as .clang-format says.
# Exits with 77 (a skip to CTest) where clang-format is not installed.
set -euo pipefail
cd "$(dirname "$0")/.."
clang_format=${CLANG_FORMAT:-clang-format}
if ! command -v "$clang_format" >/dev/null; then
    echo "no $clang_format (Debian package clang-format)" >&2
    exit 77
fi

files=()
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    while IFS= read -r -d '' file; do
        [ -f "$file" ] && files+=("$file")
    done < <(git ls-files -z --cached --others --exclude-standard -- '*.cpp' '*.h')
else
    # A tree without git, such as an unpacked source package: build trees are left out.
    while IFS= read -r -d '' file; do
        files+=("$file")
    done < <(find . -type d \( -name .git -o -exec test -e '{}/CMakeCache.txt' \; \) -prune \
        -o -type f \( -name '*.cpp' -o -name '*.h' \) -print0)
fi
"$clang_format" --dry-run --Werror "${files[@]}"
echo "${#files[@]} files laid out as .clang-format says"
