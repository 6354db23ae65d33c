// Another program saving files into the folder a run renames in, as a sync client or an editor
// does, always creating exclusively, so that it never writes into a file that is there already.
// In mode "next", the moment one of the given names appears, it saves a new file under the next
// one; in mode "in-hand", the moment a file gets the interrupted name of one of the given names
// (the first step of a change of letter case), it saves under that name.
//
// Usage: tarvolin_savewatcher FOLDER NAMES-FILE MODE. NAMES-FILE holds one name a line, in the
// order the run makes them. Prints "ready" once it watches; ends when its standard input closes
// and then prints, one a line, the names it saved.
#include <sys/inotify.h>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <unordered_map>
#include <vector>

int main(int argc, char **argv)
{
    if (argc != 4) {
        std::cerr << "usage: tarvolin_savewatcher FOLDER NAMES-FILE next|in-hand\n";
        return 2;
    }
    const bool inHand = std::string(argv[3]) == "in-hand";
    const std::string interruptedPrefix = ".tarvolin~";
    const std::string folder = argv[1];
    std::vector<std::string> names;
    std::ifstream list(argv[2]);
    for (std::string name; std::getline(list, name);) {
        names.push_back(name);
    }
    std::unordered_map<std::string, size_t> position;
    for (size_t k = 0; k < names.size(); ++k) {
        position.emplace(names[k], k);
    }
    const int watch = inotify_init1(IN_CLOEXEC);
    if (watch < 0 || inotify_add_watch(watch, folder.c_str(), IN_MOVED_TO) < 0) {
        std::perror("inotify");
        return 1;
    }
    const int dirFd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) {
        std::perror(folder.c_str());
        return 1;
    }
    std::cout << "ready" << std::endl;

    std::vector<std::string> saved;
    alignas(inotify_event) char buffer[64 * 1024];
    pollfd fds[2] = { { watch, POLLIN, 0 }, { STDIN_FILENO, POLLIN, 0 } };
    for (;;) {
        if (poll(fds, 2, -1) < 0) {
            continue;
        }
        if (fds[0].revents & POLLIN) {
            const ssize_t n = read(watch, buffer, sizeof buffer);
            for (ssize_t at = 0; at < n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                at += ssize_t(sizeof(inotify_event) + event->len);
                std::string landed = event->len > 0 ? event->name : "";
                if (inHand) {
                    if (landed.rfind(interruptedPrefix, 0) != 0) {
                        continue;
                    }
                    landed.erase(0, interruptedPrefix.size());
                }
                const auto found = position.find(landed);
                const size_t target = found == position.end() ? names.size()
                    : inHand                                  ? found->second
                                                              : found->second + 1;
                if (target >= names.size()) {
                    continue;
                }
                const std::string &next = names[target];
                const int fd
                    = openat(dirFd, next.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
                if (fd >= 0) {
                    const bool written = write(fd, "watcher", 7) == 7;
                    if (close(fd) == 0 && written) {
                        saved.push_back(next);
                    }
                }
            }
        }
        if (fds[1].revents & (POLLIN | POLLHUP)) {
            char byte;
            if (read(STDIN_FILENO, &byte, 1) <= 0) {
                break;
            }
        }
    }
    for (const std::string &name : saved) {
        std::cout << name << '\n';
    }
    return 0;
}
