// Runs a program and writes its peak resident memory in KiB, as the system accounts it for the
// finished child, into a file:
//   tarvolin_peak FIGURE PROGRAM [ARGUMENT...]
// The system counts a child's peak from the process that started it, so a small one does. Ends
// with the program's exit status.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

int main(int argc, char **argv)
{
    if (argc < 3) {
        std::fputs("usage: tarvolin_peak FIGURE PROGRAM [ARGUMENT...]\n", stderr);
        return 2;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        return 2;
    }
    if (pid == 0) {
        ::execvp(argv[2], argv + 2);
        _exit(127);
    }
    int status = 0;
    rusage usage {};
    while (::wait4(pid, &status, 0, &usage) < 0) {
        if (errno != EINTR) {
            return 2;
        }
    }
    FILE *figure = std::fopen(argv[1], "w");
    if (!figure || std::fprintf(figure, "%ld\n", usage.ru_maxrss) < 0 || std::fclose(figure) != 0) {
        return 2;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 2;
}
