// A GoogleTest program for the test of qx_test_runner: five cases of one suite, whose middle one
// ends the process the way QX_PROBE_END names (segv, abort, exit3, exit0, kill), or waits forever
// after saying its process id (hang), and passes without it.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace {
void endAsAsked() {
    const char *how = std::getenv("QX_PROBE_END");
    if (!how) return;
    if (!std::strcmp(how, "segv")) std::raise(SIGSEGV);
    if (!std::strcmp(how, "abort")) std::abort();
    if (!std::strcmp(how, "exit3")) std::exit(3);
    if (!std::strcmp(how, "exit0")) std::exit(0);
    if (!std::strcmp(how, "kill")) ::kill(::getpid(), SIGKILL);
    if (!std::strcmp(how, "hang")) {
        std::printf("probe waits as process %d\n", int(::getpid()));
        std::fflush(stdout);
        for (;;) ::pause();
    }
    ADD_FAILURE() << "QX_PROBE_END names no ending: " << how;
}
}  // namespace

TEST(Probe, First) { SUCCEED(); }
TEST(Probe, Second) { EXPECT_EQ(1 + 1, 2); }
TEST(Probe, Ends) { endAsAsked(); }
TEST(Probe, Fourth) { SUCCEED(); }
TEST(Probe, Fifth) { SUCCEED(); }
