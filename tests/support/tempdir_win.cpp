/*
 * Gives tests files and folders through the wide Windows calls, with paths kept as bytes and
 * turned by win::storePath just before each call. Failures are reported to the running test,
 * except in tryCreateFileIn, which answers false. File handles are raw, so each function that
 * opens one closes it before it checks or returns the outcome.
 */
#include "tempdir.h"

#include "platform/nativename.h"
#include "platform/win.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace tarvolin::test {

QByteArray TempDir::path() const
{
    return nativePath(m_dir.path()) + '\\';
}

void createFileIn(const QByteArray &folder, const QByteArray &name, const QByteArray &content)
{
    const QByteArray full = folder + name;
    const HANDLE file = ::CreateFileW(win::storePath(full).c_str(), GENERIC_WRITE, 0, nullptr,
        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE) << "cannot create " << full.constData();
    DWORD written = 0;
    // Empty content needs no write: written stays 0 and equals the size.
    const bool wrote = content.isEmpty()
        || ::WriteFile(file, content.constData(), DWORD(content.size()), &written, nullptr);
    ::CloseHandle(file);
    ASSERT_TRUE(wrote && written == DWORD(content.size())) << "cannot write " << full.constData();
}

bool tryCreateFileIn(const QByteArray &folder, const QByteArray &name, const QByteArray &content)
{
    const HANDLE file = ::CreateFileW(win::storePath(folder + name).c_str(), GENERIC_WRITE, 0,
        nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return false;
    }
    DWORD written = 0;
    const bool wrote = content.isEmpty()
        || ::WriteFile(file, content.constData(), DWORD(content.size()), &written, nullptr);
    ::CloseHandle(file);
    return wrote && written == DWORD(content.size());
}

std::vector<QByteArray> entriesOf(const QByteArray &folder)
{
    std::vector<QByteArray> names;
    WIN32_FIND_DATAW data;
    // The first entry arrives with the handle, which is why the loop below handles data before it
    // asks for the next.
    const win::FindHandle find(
        ::FindFirstFileW((win::storePath(withTrailingSeparator(folder)) + L'*').c_str(), &data));
    if (!find.valid()) {
        ADD_FAILURE() << "cannot read " << folder.constData();
        return names;
    }
    do {
        const std::wstring_view name(data.cFileName);
        if (name != L"." && name != L"..") {
            names.push_back(win::fromWide(name));
        }
    } while (::FindNextFileW(find.get(), &data));
    // FindNextFileW promises no order, so the names are sorted to give the byte order callers
    // expect.
    std::sort(names.begin(), names.end());
    return names;
}

QByteArray contentOf(const QByteArray &path)
{
    // Sharing all three kinds of access lets a file be read while another handle has it open for
    // writing or deleting.
    const HANDLE file = ::CreateFileW(win::storePath(path).c_str(), GENERIC_READ,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        ADD_FAILURE() << "cannot read " << path.constData();
        return {};
    }
    QByteArray content;
    char buffer[65536];
    DWORD n = 0;
    // At the end ReadFile succeeds with n at 0. A file of 100000 bytes arrives as 65536, then
    // 34464, then 0.
    while (::ReadFile(file, buffer, sizeof buffer, &n, nullptr) && n > 0) {
        content.append(buffer, qsizetype(n));
    }
    ::CloseHandle(file);
    return content;
}

void createFoldersAt(const QByteArray &path)
{
    const QByteArray folder = withTrailingSeparator(path);
    for (qsizetype end = folder.indexOf('\\', rootLength(folder)); end >= 0;
         end = folder.indexOf('\\', end + 1)) {
        ASSERT_TRUE(::CreateDirectoryW(win::storePath(folder.left(end)).c_str(), nullptr)
            || ::GetLastError() == ERROR_ALREADY_EXISTS)
            << "cannot create " << folder.left(end).constData();
    }
}

QByteArray TempDir::createFolder(const QByteArray &name) const
{
    const QByteArray full = path() + name;
    EXPECT_TRUE(::CreateDirectoryW(win::storePath(full).c_str(), nullptr))
        << "cannot create " << full.constData();
    return full + '\\';
}

} // namespace tarvolin::test
