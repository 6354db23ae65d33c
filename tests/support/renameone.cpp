// Renames one file through the program's own Folder, for tests that run it in a process of its
// own. Usage: tarvolin_renameone FOLDER OLD-NAME NEW-NAME. Prints "ok", or the failure kind's
// number and the system's error number.
#include "platform/filesystem.h"

#include <iostream>

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::cerr << "usage: tarvolin_renameone FOLDER OLD-NAME NEW-NAME\n";
        return 2;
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
