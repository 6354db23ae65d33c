/*
 * Converts between native name bytes and the ANSI code page by way of UTF-16, giving nullopt
 * rather than an altered name. inLogCharset reads its result back with fromLogCharset, so both
 * must use the same page.
 */
#include "logcharset.h"

#include "win.h"

#include <algorithm>

namespace tarvolin {

std::optional<QByteArray> inLogCharset(QByteArrayView text)
{
    // Converting no characters returns 0, which the check below would take for a failure.
    if (text.isEmpty()) {
        return QByteArray();
    }
    const UINT page = ::GetACP();
    const std::wstring wide = win::toWide(text);
    if (!win::isWtf8(text) || win::fromWide(wide) != text) {
        return std::nullopt;
    }
    // No best fit ("é" for "ė"): only what comes back as it was counts as held.
    const DWORD flags = page == CP_UTF8 ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL defaulted = FALSE;
    // This call only measures. For CP_UTF8 Windows refuses the defaulted pointer, so null goes in.
    const int n = ::WideCharToMultiByte(page, flags, wide.data(), int(wide.size()), nullptr, 0,
        nullptr, page == CP_UTF8 ? nullptr : &defaulted);
    if (n <= 0 || defaulted) {
        return std::nullopt;
    }
    QByteArray bytes(n, Qt::Uninitialized);
    ::WideCharToMultiByte(page, flags, wide.data(), int(wide.size()), bytes.data(), n, nullptr,
        page == CP_UTF8 ? nullptr : &defaulted);
    // With CP_UTF8 a lone surrogate turns into U+FFFD without setting defaulted; only reading back
    // catches it.
    if (defaulted || fromLogCharset(bytes) != text) {
        return std::nullopt;
    }
    return bytes;
}

QByteArray fromLogCharset(QByteArrayView text)
{
    if (text.isEmpty()) {
        return QByteArray();
    }
    const UINT page = ::GetACP();
    const int n = ::MultiByteToWideChar(page, 0, text.data(), int(text.size()), nullptr, 0);
    std::wstring wide(size_t(std::max(n, 0)), L'\0');
    ::MultiByteToWideChar(page, 0, text.data(), int(text.size()), wide.data(), n);
    return win::fromWide(wide);
}

std::optional<QByteArray> inTerminalCharset(QByteArrayView text)
{
    // WTF-8 writes a lone surrogate as ED A0..BF, which no UTF-8 holds.
    for (qsizetype k = 0; k + 1 < text.size(); ++k) {
        // The mask keeps the top three bits: A0 to BF match, while ED 9F (U+D7FF) gives 80 and
        // passes.
        if (static_cast<unsigned char>(text[k]) == 0xED
            && (static_cast<unsigned char>(text[k + 1]) & 0xE0) == 0xA0) {
            return std::nullopt;
        }
    }
    if (!win::isWtf8(text)) {
        return std::nullopt;
    }
    return text.toByteArray();
}

} // namespace tarvolin
