// The program every CTest entry of a test program runs: qx_test_runner <program> <arguments>...
//
// An entry runs several cases of a GoogleTest program in one process (--gtest_filter=a:b:c). When
// that process ends before its cases do (a crash signal, an abort, an exit() in a case), the cases
// after the one that was running never run, and GoogleTest cannot say so. This runner starts the
// program with the same arguments, passes its standard output on as it comes while it follows
// GoogleTest's progress lines, and when the program ended before GoogleTest's closing summary
// says which case was running and which cases of the filter did not run:
//
//   qx_test_runner: <program> ended by signal 11 (Segmentation fault) while Suite.C was running
//   qx_test_runner: not run: Suite.D, Suite.E
//
// It then ends as the program did (the same signal, the same exit code), and with a failure where
// the program left with 0 before its summary, so that CTest fails the entry. The standard error
// goes straight to CTest. The runner holds no time limit of its own: a program that hangs is
// ended by CTest's, which kills the runner, and the program with it.
//
// Plain C++ and POSIX: it starts in a millisecond, before each of several hundred entries.
#include "qx/testing/WriteAll.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using qx::testing::writeAll;

constexpr std::string_view kRun = "[ RUN      ] ";
constexpr std::string_view kEnded[] = {"[       OK ] ", "[  FAILED  ] ", "[  SKIPPED ] "};
// GoogleTest's closing line: "[==========] 3 tests from 1 test suite ran. (5 ms total)".
constexpr std::string_view kSummary = "[==========] ";
constexpr std::string_view kSummaryEnd = " ran.";

// A line of the runner's own.
void say(const std::string &line) {
    const std::string text = "qx_test_runner: " + line + "\n";
    static_cast<void>(writeAll(STDOUT_FILENO, text.data(), text.size()));  // dropped: the output is gone; the exit status still says the failure
}

// The name a progress line carries after its marker: up to the first blank or comma (a failed
// parameterised case is followed by ", where GetParam() = ...", a finished one by " (5 ms)").
std::string nameAfter(std::string_view line, std::string_view marker) {
    const size_t at = line.rfind(marker);
    if (at == std::string_view::npos) return {};
    std::string_view rest = line.substr(at + marker.size());
    return std::string(rest.substr(0, rest.find_first_of(" ,\r")));
}

// What the program said of its cases so far.
struct Progress {
    std::string running;          // begun and not ended
    std::set<std::string> ended;  // passed, failed or skipped
    bool summary = false;         // GoogleTest's closing line came

    void line(std::string_view l) {
        // A marker is looked for anywhere in the line: a case's own output without a closing
        // newline runs into GoogleTest's next line.
        if (std::string n = nameAfter(l, kRun); !n.empty()) {
            running = n;
            return;
        }
        for (std::string_view marker : kEnded)
            if (std::string n = nameAfter(l, marker); !n.empty()) {
                ended.insert(n);
                if (n == running) running.clear();
                return;
            }
        if (l.rfind(kSummary, 0) == 0 && l.find(kSummaryEnd) != std::string_view::npos) summary = true;
    }
};

// The cases a filter names, in its order, when it names whole cases only (no pattern, no negative
// part); empty otherwise.
std::vector<std::string> filterCases(int argc, char **argv) {
    constexpr std::string_view flag = "--gtest_filter=";
    std::vector<std::string> cases;
    for (int i = 2; i < argc; ++i) {
        std::string_view a = argv[i];
        if (a.rfind(flag, 0) != 0) continue;
        a.remove_prefix(flag.size());
        cases.clear();
        if (a.find_first_of("*?-") != std::string_view::npos) return {};
        while (!a.empty()) {
            const size_t colon = a.find(':');
            cases.emplace_back(a.substr(0, colon));
            a = colon == std::string_view::npos ? std::string_view() : a.substr(colon + 1);
        }
    }
    return cases;
}

std::string joined(const std::vector<std::string> &names) {
    std::string out;
    for (const std::string &n : names) out += (out.empty() ? "" : ", ") + n;
    return out;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: qx_test_runner <program> [arguments]...\n");
        return 2;
    }
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
        std::fprintf(stderr, "qx_test_runner: no pipe for %s: %s\n", argv[1], std::strerror(errno));
        return 2;
    }
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0) {
        std::fprintf(stderr, "qx_test_runner: %s cannot be started: %s\n", argv[1], std::strerror(errno));
        return 2;
    }
    if (child == 0) {
        // The program dies with the runner: CTest's time limit kills the runner alone.
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent) ::_exit(127);
        if (::dup2(out[1], STDOUT_FILENO) < 0) ::_exit(127);
        ::execv(argv[1], argv + 1);
        std::fprintf(stderr, "qx_test_runner: %s cannot be started: %s\n", argv[1], std::strerror(errno));
        ::_exit(127);
    }
    ::close(out[1]);
    // A reader that went away must not end the runner before it has waited for the program.
    std::signal(SIGPIPE, SIG_IGN);

    Progress progress;
    std::string partial;
    char buf[65536];
    bool passing = true;
    for (;;) {
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        if (passing) passing = writeAll(STDOUT_FILENO, buf, size_t(n));
        partial.append(buf, size_t(n));
        size_t start = 0;
        for (size_t nl; (nl = partial.find('\n', start)) != std::string::npos; start = nl + 1)
            progress.line(std::string_view(partial).substr(start, nl - start));
        partial.erase(0, start);
    }
    if (!partial.empty()) progress.line(partial);
    ::close(out[0]);

    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR) {
            std::fprintf(stderr, "qx_test_runner: waiting for %s failed: %s\n", argv[1], std::strerror(errno));
            return 2;
        }

    const bool exited = WIFEXITED(status);
    if (exited && progress.summary) return WEXITSTATUS(status);
    if (exited && WEXITSTATUS(status) == 127 && progress.ended.empty() && progress.running.empty())
        return 127;  // never started; the reason is said above

    std::string how = exited ? "exited with " + std::to_string(WEXITSTATUS(status)) + " before its end"
                             : "ended by signal " + std::to_string(WTERMSIG(status)) + " (" +
                                   strsignal(WTERMSIG(status)) + ")";
    if (!progress.running.empty()) how += " while " + progress.running + " was running";
    else if (progress.ended.empty()) how += " before its first case";
    else how += " between its cases";
    say(std::string(argv[1]) + " " + how);
    const std::vector<std::string> cases = filterCases(argc, argv);
    if (cases.empty()) {
        say("not run: the cases after the last one begun (the filter names no list of whole cases)");
    } else {
        std::vector<std::string> notRun;
        for (const std::string &c : cases)
            if (!progress.ended.count(c) && c != progress.running) notRun.push_back(c);
        say("not run: " + (notRun.empty() ? std::string("none") : joined(notRun)));
    }

    if (exited) return WEXITSTATUS(status) == 0 ? 1 : WEXITSTATUS(status);
    // Ends as the program did, so that CTest says the signal; without a second core file.
    const struct rlimit noCore = {0, 0};
    static_cast<void>(::setrlimit(RLIMIT_CORE, &noCore));  // dropped: a core file of the runner costs only room
    std::signal(WTERMSIG(status), SIG_DFL);
    ::raise(WTERMSIG(status));
    return 128 + WTERMSIG(status);
}
