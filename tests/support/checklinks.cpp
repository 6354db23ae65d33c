// The link check of a site, as `tarvolin --verweise SITE` makes it, with a seam for the tests
// that end it in the middle of a page. Usage: tarvolin_checklinks SITE PIECE. When the PIECE-th
// piece of a page has been parsed, writes "im Parsen" to standard error and waits there until
// the system asks the program to end (SIGTERM, SIGHUP, SIGINT); then the check goes on as the
// program's would. At the end writes "danach geparst: N", the pieces parsed after the signal.
#include "links/pagereferences.h"
#include "platform/systemend.h"
#include "terminal/commandline.h"
#include "terminal/lineoutput.h"
#include "terminal/terminalmodes.h"
#include "terminal/terminalview.h"

#include <QFile>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: tarvolin_checklinks SITE PIECE\n");
        return 2;
    }
    const int piece = std::atoi(argv[2]);
    int afterTheSignal = 0;
    bool held = false;
    tarvolin::setPieceParsedHook([&](int parsed) {
        if (held) {
            ++afterTheSignal;
            return;
        }
        if (parsed == piece) {
            held = true;
            std::fprintf(stderr, "im Parsen\n");
            std::fflush(stderr);
            // The test sends the signal once it reads the line above.
            while (!tarvolin::systemEndRequested()) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
    });
    tarvolin::watchSystemEnd();
    const char *arguments[] = { "tarvolin", "--verweise", argv[1] };
    const tarvolin::CommandLine line = tarvolin::parseCommandLine(3, arguments);
    QFile out;
    QFile err;
    QFile in;
    if (!out.open(stdout, QIODevice::WriteOnly | QIODevice::Unbuffered)
        || !err.open(stderr, QIODevice::WriteOnly | QIODevice::Unbuffered)
        || !in.open(stdin, QIODevice::ReadOnly)) {
        return 2;
    }
    int status = 0;
    {
        tarvolin::LineOutput lines(out, false);
        tarvolin::Console console { lines, err, in, false };
        status = tarvolin::linksInTerminal(line, console);
    }
    std::fprintf(stderr, "danach geparst: %d\n", afterTheSignal);
    return status;
}
