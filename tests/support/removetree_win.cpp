/*
 * Removes a folder tree depth first by full wide paths, listing each level before deleting from it
 * and passing over failures without a report.
 */
#include "removetree.h"

#include "platform/nativename.h"
#include "platform/win.h"

#include <vector>

namespace tarvolin::test {
namespace {

// folder must end in a separator, because the search pattern and the entries' paths are made by
// plain appending: L"a\\" gives L"a\\*" and L"a\\name".
void removeContents(const std::wstring &folder)
{
    std::vector<std::pair<std::wstring, DWORD>> entries;
    {
        WIN32_FIND_DATAW data;
        const win::FindHandle find(::FindFirstFileW((folder + L'*').c_str(), &data));
        if (!find.valid()) {
            return;
        }
        do {
            const std::wstring_view name(data.cFileName);
            if (name != L"." && name != L"..") {
                entries.emplace_back(name, data.dwFileAttributes);
            }
        } while (::FindNextFileW(find.get(), &data));
    }
    for (const auto &[name, attributes] : entries) {
        // Windows refuses to delete a read-only file, so the attributes are reset first. The tests
        // below use those saved by the listing, which still tell folders and links apart.
        const std::wstring path = folder + name;
        ::SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        // A junction or a link to a folder goes itself; what it leads to stays.
        if ((attributes & FILE_ATTRIBUTE_DIRECTORY)
            && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
            removeContents(path + L'\\');
        }
        if (attributes & FILE_ATTRIBUTE_DIRECTORY) {
            ::RemoveDirectoryW(path.c_str());
        } else {
            ::DeleteFileW(path.c_str());
        }
    }
}

} // namespace

void removeTree(const QByteArray &folder)
{
    const std::wstring path = win::storePath(withTrailingSeparator(folder));
    removeContents(path);
    ::RemoveDirectoryW(path.c_str());
}

} // namespace tarvolin::test
