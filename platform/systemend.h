#pragma once

namespace tarvolin {

// Whether the system has asked the program to end (SIGTERM, SIGHUP or SIGINT). A rename run
// looks before each file, so that it ends after the file in hand instead of after the whole
// folder; once asked, the program is ending and the answer stays.
bool systemEndRequested() noexcept;

// Lets SIGTERM, SIGHUP and SIGINT note the request instead of ending the program at once. Each
// also calls notify, if given, from the signal handler: it may do only what a handler may.
void watchSystemEnd(void (*notify)() = nullptr);
// Gives the three signals back their default action.
void unwatchSystemEnd();

} // namespace tarvolin
