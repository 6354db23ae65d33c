// Asks the main window, as a log-off does, whether the session may end: WM_QUERYENDSESSION with
// ENDSESSION_LOGOFF. Exits with 0 where a window whose title holds the text given answered yes.
#include <windows.h>

#include <string>

namespace {

struct Search
{
    std::wstring part;
    HWND found = nullptr;
};

BOOL CALLBACK look(HWND window, LPARAM data)
{
    auto *search = reinterpret_cast<Search *>(data);
    wchar_t title[512] = {};
    ::GetWindowTextW(window, title, 512);
    if (::IsWindowVisible(window) && std::wstring(title).find(search->part) != std::wstring::npos) {
        search->found = window;
        return FALSE;
    }
    return TRUE;
}

} // namespace

int wmain(int argc, wchar_t **argv)
{
    if (argc != 2) {
        return 2;
    }
    Search search { argv[1] };
    ::EnumWindows(look, reinterpret_cast<LPARAM>(&search));
    if (!search.found) {
        return 3;
    }
    DWORD_PTR answer = 0;
    if (!::SendMessageTimeoutW(
            search.found, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF, SMTO_NORMAL, 10000, &answer)) {
        return 4;
    }
    return answer == TRUE ? 0 : 1;
}
