// Tells what Windows reads of a program's own description: its version information and its
// application manifest, one line each, as the installer test checks them.
//   fileinfo.exe FILE
// ProductName=… ProductVersion=… FileVersion=… (the fixed four parts), then the manifest.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Looks up one string of the version information in two steps. Strings are filed under language
// and code page, so the first translation entry gives the path: 0x0407 and 0x04b0 lead to
// \StringFileInfo\040704b0\ProductName. Where either lookup fails the result is empty.
std::wstring text(const std::vector<BYTE> &info, const wchar_t *name)
{
    struct Translation
    {
        WORD language;
        WORD codePage;
    };
    Translation *translation = nullptr;
    UINT size = 0;
    if (!::VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation",
            reinterpret_cast<void **>(&translation), &size)
        || size < sizeof(Translation)) {
        return {};
    }
    wchar_t path[128];
    std::swprintf(path, 128, L"\\StringFileInfo\\%04x%04x\\%ls", translation->language,
        translation->codePage, name);
    wchar_t *value = nullptr;
    if (!::VerQueryValueW(info.data(), path, reinterpret_cast<void **>(&value), &size)) {
        return {};
    }
    // value points into info; the returned string is a copy of its own.
    return value;
}

void print(const std::wstring &line)
{
    // The first call has no buffer and only counts the UTF-8 bytes, the second fills them in. As
    // the length is passed, no terminating null is counted.
    const int n = ::WideCharToMultiByte(
        CP_UTF8, 0, line.c_str(), int(line.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(size_t(n), '\0');
    ::WideCharToMultiByte(
        CP_UTF8, 0, line.c_str(), int(line.size()), bytes.data(), n, nullptr, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), stdout);
    std::fputc('\n', stdout);
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    if (argc != 2) {
        return 2;
    }
    DWORD ignored = 0;
    const DWORD size = ::GetFileVersionInfoSizeW(argv[1], &ignored);
    std::vector<BYTE> info(size);
    if (size == 0 || !::GetFileVersionInfoW(argv[1], 0, size, info.data())) {
        return 1;
    }
    for (const wchar_t *name : { L"ProductName", L"ProductVersion", L"FileDescription" }) {
        // A string that is not found still gets its line, with nothing after the equals sign.
        print(std::wstring(name) + L'=' + text(info, name));
    }
    VS_FIXEDFILEINFO *fixed = nullptr;
    UINT length = 0;
    if (::VerQueryValueW(info.data(), L"\\", reinterpret_cast<void **>(&fixed), &length)) {
        wchar_t version[64];
        // Each 32-bit half holds two parts, the higher first: 0x00010002 prints as 1.2.
        std::swprintf(version, 64, L"FileVersion=%u.%u.%u.%u", HIWORD(fixed->dwFileVersionMS),
            LOWORD(fixed->dwFileVersionMS), HIWORD(fixed->dwFileVersionLS),
            LOWORD(fixed->dwFileVersionLS));
        print(version);
    }
    // Mapped as data only, so the program's code is not run and its bitness does not matter.
    const HMODULE module = ::LoadLibraryExW(argv[1], nullptr, LOAD_LIBRARY_AS_DATAFILE);
    const HRSRC found
        = module ? ::FindResourceW(module, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24)) : nullptr;
    if (found) {
        const char *manifest
            = static_cast<const char *>(::LockResource(::LoadResource(module, found)));
        // The resource has no terminating null, so its length comes from SizeofResource.
        std::fwrite(manifest, 1, ::SizeofResource(module, found), stdout);
        std::fputc('\n', stdout);
    }
    // A missing manifest only leaves out its output; the exit code stays 0.
    return 0;
}
