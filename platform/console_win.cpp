#include "console.h"

#include "win.h"

#include <QIODevice>

#include <shellapi.h>

#include <algorithm>
#include <cstdio>

namespace tarvolin {
namespace {

bool isRedirected(DWORD which)
{
    const HANDLE handle = ::GetStdHandle(which);
    return handle && handle != INVALID_HANDLE_VALUE && ::GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

// The console's own handle, made the standard one where the program's is not redirected.
void useConsoleFor(DWORD which, const wchar_t *device, FILE *stream, const char *mode)
{
    if (isRedirected(which)) {
        return;
    }
    const HANDLE console = ::CreateFileW(device, GENERIC_READ | GENERIC_WRITE,
        FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    if (console != INVALID_HANDLE_VALUE) {
        ::SetStdHandle(which, console);
    }
    [[maybe_unused]] FILE *reopened
        = std::freopen(which == STD_INPUT_HANDLE ? "CONIN$" : "CONOUT$", mode, stream);
}

// A standard stream that takes UTF-8 (WTF-8 for names): to a console as UTF-16, since the bytes
// of a code page would hold only some names, else as the bytes themselves.
class StandardDevice final : public QIODevice
{
public:
    explicit StandardDevice(HANDLE handle)
        : m_handle(handle)
    {
        DWORD mode = 0;
        m_console = ::GetConsoleMode(handle, &mode) != 0;
    }

    bool isSequential() const override { return true; }

protected:
    qint64 readData(char *, qint64) override { return -1; }

    qint64 writeData(const char *data, qint64 size) override
    {
        if (!m_console) {
            return writeAll(data, size) ? size : -1;
        }
        // A character cut at the end of a write waits for the rest of its bytes.
        m_pending.append(data, qsizetype(size));
        const qsizetype whole = wholeCharacters(m_pending);
        const std::wstring wide = win::toWide(QByteArrayView(m_pending).first(whole));
        m_pending.remove(0, whole);
        for (size_t at = 0; at < wide.size();) {
            DWORD written = 0;
            const DWORD part = DWORD(std::min<size_t>(wide.size() - at, 16384));
            if (!::WriteConsoleW(m_handle, wide.data() + at, part, &written, nullptr)
                || written == 0) {
                return -1;
            }
            at += written;
        }
        return size;
    }

private:
    bool writeAll(const char *data, qint64 size)
    {
        while (size > 0) {
            DWORD written = 0;
            if (!::WriteFile(
                    m_handle, data, DWORD(std::min<qint64>(size, 1 << 20)), &written, nullptr)
                || written == 0) {
                return false;
            }
            data += written;
            size -= written;
        }
        return true;
    }

    // The length of bytes without a sequence cut short at its end.
    static qsizetype wholeCharacters(QByteArrayView bytes)
    {
        qsizetype lead = bytes.size();
        for (int back = 0; back < 4 && lead > 0; ++back) {
            const auto c = static_cast<unsigned char>(bytes[lead - 1]);
            if ((c & 0xC0) != 0x80) {
                const int length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
                return bytes.size() - (lead - 1) < length ? lead - 1 : bytes.size();
            }
            --lead;
        }
        return bytes.size();
    }

    HANDLE m_handle;
    bool m_console = false;
    QByteArray m_pending;
};

} // namespace

std::vector<QByteArray> programArguments(int argc, char **argv)
{
    int count = 0;
    LPWSTR *wide = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!wide) {
        return std::vector<QByteArray>(argv, argv + argc);
    }
    std::vector<QByteArray> arguments;
    for (int i = 0; i < count; ++i) {
        arguments.push_back(win::fromWide(wide[i]));
    }
    ::LocalFree(wide);
    return arguments;
}

bool inputIsTerminal()
{
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

bool outputIsTerminal()
{
    DWORD mode = 0;
    return ::GetConsoleMode(::GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0;
}

void useStartingConsole()
{
    // A program of the window subsystem has no console of its own; started from one, it writes
    // to that one unless its output goes into a file or pipe already.
    if (::GetConsoleWindow() == nullptr && ::AttachConsole(ATTACH_PARENT_PROCESS)) {
        useConsoleFor(STD_OUTPUT_HANDLE, L"CONOUT$", stdout, "w");
        useConsoleFor(STD_ERROR_HANDLE, L"CONOUT$", stderr, "w");
        useConsoleFor(STD_INPUT_HANDLE, L"CONIN$", stdin, "r");
    }
}

std::unique_ptr<QIODevice> openStandardStream(StandardStream which)
{
    const HANDLE handle
        = ::GetStdHandle(which == StandardStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    if (!handle || handle == INVALID_HANDLE_VALUE) {
        return nullptr;
    }
    auto device = std::make_unique<StandardDevice>(handle);
    if (!device->open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
        return nullptr;
    }
    return device;
}

} // namespace tarvolin
