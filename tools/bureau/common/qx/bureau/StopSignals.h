#pragma once
// How the bureau's server programs wait for their end.
#include <csignal>
#include <pthread.h>

namespace qx::bureau {

// SIGINT and SIGTERM of a server program, blocked from construction on in this thread and every
// thread it starts afterwards, so that wait() alone takes them.
class StopSignals {
public:
    StopSignals() {
        sigemptyset(&set_);
        sigaddset(&set_, SIGINT);
        sigaddset(&set_, SIGTERM);
        pthread_sigmask(SIG_BLOCK, &set_, nullptr);
    }
    // Returns once either signal came.
    void wait() const {
        int signal = 0;
        sigwait(&set_, &signal);
    }

private:
    sigset_t set_;
};

}  // namespace qx::bureau
