#include "drives.h"

#include "nativename.h"
#include "win.h"

namespace tarvolin {

Result<std::vector<Drive>> readDrives()
{
    const DWORD letters = ::GetLogicalDrives();
    if (letters == 0) {
        return win::lastFailure();
    }
    // An empty card reader or a stick pulled stays in the list, as the user expects to choose
    // it; only choosing it tells. Their labels are not asked for: that would wait for the drive.
    std::vector<Drive> drives;
    for (int i = 0; i < 26; ++i) {
        if (!(letters & (1u << i))) {
            continue;
        }
        const wchar_t root[] = { wchar_t(L'A' + i), L':', L'\\', 0 };
        Drive drive { win::fromWide(root), displayPath(win::fromWide(root)) };
        const UINT type = ::GetDriveTypeW(root);
        wchar_t label[MAX_PATH + 1] = {};
        if ((type == DRIVE_FIXED || type == DRIVE_RAMDISK)
            && ::GetVolumeInformationW(
                root, label, MAX_PATH + 1, nullptr, nullptr, nullptr, nullptr, 0)
            && label[0] != 0) {
            drive.text += QStringLiteral(" [") + displayName(win::fromWide(label)) + u']';
        }
        drives.push_back(std::move(drive));
    }
    return drives;
}

} // namespace tarvolin
