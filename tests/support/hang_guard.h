#pragma once
// For tests of code that could block for ever (reading a FIFO, waiting for a
// process): if the guarded scope is still running after the given time, SIGALRM
// ends the whole test program, so a regression fails the test instead of hanging
// the run. It asserts nothing about speed; the limit is generous.

#include <unistd.h>

namespace daub::test {

class HangGuard {
public:
    explicit HangGuard(unsigned seconds = 60) { ::alarm(seconds); }
    ~HangGuard() { ::alarm(0); }
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;
};

} // namespace daub::test
