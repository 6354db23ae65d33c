#include "win.h"

#include "systemhandle.h"

#include <aclapi.h>

#include <array>

namespace tarvolin::win {
namespace {

// The rights that let another change what a file holds, or take it away and put another there.
constexpr ACCESS_MASK fileWrites = FILE_WRITE_DATA | FILE_APPEND_DATA | DELETE | WRITE_DAC
    | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;
// The rights that let another put, take away or rename the entries of a folder.
constexpr ACCESS_MASK folderWrites = FILE_ADD_FILE | FILE_ADD_SUBDIRECTORY | FILE_DELETE_CHILD
    | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE | GENERIC_ALL;

// This process's user and the owner its new files get (an administrator's may be the group of
// administrators), read once.
struct Token
{
    std::array<BYTE, SECURITY_MAX_SID_SIZE + sizeof(TOKEN_USER)> user {};
    std::array<BYTE, SECURITY_MAX_SID_SIZE + sizeof(TOKEN_OWNER)> owner {};
    bool known = false;

    PSID userSid() const { return reinterpret_cast<const TOKEN_USER *>(user.data())->User.Sid; }
    PSID ownerSid() const { return reinterpret_cast<const TOKEN_OWNER *>(owner.data())->Owner; }
};

const Token &processToken()
{
    static const Token token = [] {
        Token t;
        HANDLE handle = nullptr;
        if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &handle)) {
            return t;
        }
        DWORD n = 0;
        t.known = ::GetTokenInformation(handle, TokenUser, t.user.data(), DWORD(t.user.size()), &n)
            && ::GetTokenInformation(handle, TokenOwner, t.owner.data(), DWORD(t.owner.size()), &n);
        ::CloseHandle(handle);
        return t;
    }();
    return token;
}

bool isWellKnown(PSID sid, WELL_KNOWN_SID_TYPE type)
{
    return ::IsWellKnownSid(sid, type);
}

bool isTheUser(PSID sid)
{
    const Token &token = processToken();
    return ::EqualSid(sid, token.userSid()) || ::EqualSid(sid, token.ownerSid());
}

// Whoever may do anything on the machine anyway, as root on Linux: the system and its
// administrators.
bool isTrusted(PSID sid, bool ownedByTheUser)
{
    return isTheUser(sid) || isWellKnown(sid, WinLocalSystemSid)
        || isWellKnown(sid, WinBuiltinAdministratorsSid)
        || (ownedByTheUser
            && (isWellKnown(sid, WinCreatorOwnerSid)
                || isWellKnown(sid, WinCreatorOwnerRightsSid)));
}

} // namespace

Ownership ownershipOf(HANDLE handle, bool isFolder)
{
    // Where the volume keeps no access lists (FAT, exFAT), anyone may change anything, and no
    // owner is known.
    DWORD flags = 0;
    if (!processToken().known
        || !::GetVolumeInformationByHandleW(
            handle, nullptr, 0, nullptr, nullptr, &flags, nullptr, 0)
        || !(flags & FILE_PERSISTENT_ACLS)) {
        return Ownership::Unknown;
    }
    PSID owner = nullptr;
    PACL dacl = nullptr;
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (::GetSecurityInfo(handle, SE_FILE_OBJECT,
            OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr, &dacl, nullptr,
            &descriptor)
            != ERROR_SUCCESS
        || !owner) {
        ::LocalFree(descriptor);
        return Ownership::Unknown;
    }
    const bool ownedByTheUser = isTheUser(owner);
    // Without an access list everyone may do everything.
    bool othersMayWrite = !ownedByTheUser || !dacl;
    const ACCESS_MASK writes = isFolder ? folderWrites : fileWrites;
    for (DWORD k = 0; dacl && !othersMayWrite && k < dacl->AceCount; ++k) {
        void *entry = nullptr;
        if (!::GetAce(dacl, k, &entry)) {
            othersMayWrite = true;
            break;
        }
        const auto *header = static_cast<const ACE_HEADER *>(entry);
        if (header->AceFlags & INHERIT_ONLY_ACE) {
            continue;
        }
        switch (header->AceType) {
        case ACCESS_ALLOWED_ACE_TYPE:
        case ACCESS_ALLOWED_CALLBACK_ACE_TYPE: {
            const auto *allowed = static_cast<const ACCESS_ALLOWED_ACE *>(entry);
            const PSID sid = const_cast<DWORD *>(&allowed->SidStart);
            othersMayWrite = (allowed->Mask & writes) && !isTrusted(sid, ownedByTheUser);
            break;
        }
        case ACCESS_ALLOWED_OBJECT_ACE_TYPE:
        case ACCESS_ALLOWED_CALLBACK_OBJECT_ACE_TYPE:
            // Whom these name is not read here: where they grant a write, it counts.
            othersMayWrite = static_cast<const ACCESS_ALLOWED_OBJECT_ACE *>(entry)->Mask & writes;
            break;
        default:
            // A denial takes nothing away from what the others are granted elsewhere.
            break;
        }
    }
    ::LocalFree(descriptor);
    return othersMayWrite ? Ownership::Others : Ownership::UsersAlone;
}

Ownership ownershipAt(const QByteArray &path, bool isFolder)
{
    const HANDLE handle = ::CreateFileW(storePath(path).c_str(), READ_CONTROL,
        FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
        FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        return Ownership::Unknown;
    }
    const SystemHandle closer(reinterpret_cast<SystemHandle::Value>(handle));
    return ownershipOf(handle, isFolder);
}

PrivateFile::PrivateFile()
{
    const Token &token = processToken();
    const DWORD userSize = token.known ? ::GetLengthSid(token.userSid()) : 0;
    std::array<BYTE, SECURITY_MAX_SID_SIZE> system {};
    DWORD systemSize = DWORD(system.size());
    if (!token.known
        || !::CreateWellKnownSid(WinLocalSystemSid, nullptr, system.data(), &systemSize)) {
        return;
    }
    // The user and the system, nothing inherited from the folder.
    const DWORD aclSize
        = sizeof(ACL) + 2 * (sizeof(ACCESS_ALLOWED_ACE) - sizeof(DWORD)) + userSize + systemSize;
    m_acl.resize(aclSize);
    auto *acl = reinterpret_cast<PACL>(m_acl.data());
    if (!::InitializeAcl(acl, aclSize, ACL_REVISION)
        || !::AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, token.userSid())
        || !::AddAccessAllowedAce(acl, ACL_REVISION, FILE_ALL_ACCESS, system.data())
        || !::InitializeSecurityDescriptor(&m_descriptor, SECURITY_DESCRIPTOR_REVISION)
        || !::SetSecurityDescriptorDacl(&m_descriptor, TRUE, acl, FALSE)
        || !::SetSecurityDescriptorControl(&m_descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED)) {
        m_acl.clear();
        return;
    }
    m_attributes = { sizeof m_attributes, &m_descriptor, FALSE };
}

SECURITY_ATTRIBUTES *PrivateFile::attributes()
{
    return m_acl.empty() ? nullptr : &m_attributes;
}

} // namespace tarvolin::win
