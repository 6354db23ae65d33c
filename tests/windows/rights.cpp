/*
 * Replaces the access list of a file or folder with one written as SDDL text. The two public
 * functions only build that text, one with a fixed entry for everyone, the other with the user's
 * SID read from the process token. Failures are reported to the running test, not returned, and a
 * failed ASSERT leaves only the helper it stands in.
 */
#include "rights.h"

#include "platform/win.h"

#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <string>

namespace tarvolin::test {
namespace {

void setAccessList(const QByteArray &path, const wchar_t *sddl)
{
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(
        sddl, SDDL_REVISION_1, &descriptor, nullptr));
    BOOL present = FALSE;
    BOOL defaulted = FALSE;
    // Will point into descriptor, which must therefore outlive the call that sets the list.
    PACL acl = nullptr;
    EXPECT_TRUE(::GetSecurityDescriptorDacl(descriptor, &present, &acl, &defaulted));
    std::wstring store = win::storePath(path);
    // The protected flag keeps out entries inherited from the parent folder, which could otherwise
    // grant rights beyond the text.
    EXPECT_EQ(::SetNamedSecurityInfoW(store.data(), SE_FILE_OBJECT,
                  DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION, nullptr, nullptr,
                  acl, nullptr),
        DWORD(ERROR_SUCCESS))
        << path.constData();
    ::LocalFree(descriptor);
}

} // namespace

void letEveryoneWrite(const QByteArray &path)
{
    setAccessList(path, L"D:(A;OICI;FA;;;WD)");
}

void letTheUserAloneWrite(const QByteArray &path)
{
    HANDLE token = nullptr;
    ASSERT_TRUE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token));
    BYTE user[SECURITY_MAX_SID_SIZE + sizeof(TOKEN_USER)];
    DWORD size = 0;
    const bool known = ::GetTokenInformation(token, TokenUser, user, sizeof user, &size);
    ::CloseHandle(token);
    ASSERT_TRUE(known);
    wchar_t *sid = nullptr;
    ASSERT_TRUE(
        ::ConvertSidToStringSidW(reinterpret_cast<const TOKEN_USER *>(user)->User.Sid, &sid));
    const std::wstring sddl = L"D:(A;OICI;FA;;;" + std::wstring(sid) + L")(A;OICI;FA;;;SY)";
    ::LocalFree(sid);
    setAccessList(path, sddl.c_str());
}

} // namespace tarvolin::test
