// Renames one file through the program's own Folder, for tests that run it in a process of its
// own. Usage: tarvolin_renameone FOLDER OLD-NAME NEW-NAME [MOMENT NAME]. Prints "ok", or the
// failure kind's number and the system's error number. With MOMENT (placeholderMade or
// temporaryNamed) and NAME, the process kills itself at that moment of the rename, where it is
// about that name: a crash at exactly that point.
#include "platform/filesystem.h"

#include <csignal>
#include <cstring>
#include <iostream>

int main(int argc, char **argv)
{
    if (argc != 4 && argc != 6) {
        std::cerr << "usage: tarvolin_renameone FOLDER OLD-NAME NEW-NAME [MOMENT NAME]\n";
        return 2;
    }
    if (argc == 6) {
        const tarvolin::RenameMoment moment = std::strcmp(argv[4], "placeholderMade") == 0
            ? tarvolin::RenameMoment::PlaceholderMade
            : tarvolin::RenameMoment::TemporaryNamed;
        const QByteArray name = argv[5];
        tarvolin::setRenameMomentHook(
            [moment, name](tarvolin::RenameMoment reached, const QByteArray &about) {
                if (reached == moment && about == name) {
                    std::raise(SIGKILL);
                }
            });
    }
    tarvolin::Result<tarvolin::Folder> folder = tarvolin::Folder::open(argv[1]);
    const tarvolin::Status status
        = folder ? folder->rename(argv[2], argv[3]) : tarvolin::Status(folder.failure());
    if (status) {
        std::cout << "ok\n";
    } else {
        std::cout << int(status.failure().kind) << ' ' << status.failure().systemError << '\n';
    }
    return 0;
}
