// A program whose heap is the client's (qx_heap), for the tests of that heap: each start appends
// a line to the file named by its first argument (its process id); the program then says on
// standard output the huge-page setting its allocator took, and whether the mappings that hold a
// run of small blocks (8 MiB of them) and a block of 3 MiB are advised for huge pages.
#include <dlfcn.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {
// A mapping's first line begins with its address range, "start-end", in hexadecimal.
bool isMappingLine(const std::string &line) {
    const size_t space = line.find(' ');
    const size_t dash = line.find('-');
    if (space == std::string::npos || dash == std::string::npos || dash == 0 || dash > space) return false;
    for (size_t i = 0; i < space; ++i)
        if (i != dash && !std::isxdigit(static_cast<unsigned char>(line[i]))) return false;
    return true;
}

// Whether the mapping holding `p` asks the system for huge pages.
bool advised(const void *p) {
    const auto address = reinterpret_cast<unsigned long long>(p);
    bool holds = false;
    std::ifstream maps("/proc/self/smaps");
    for (std::string line; std::getline(maps, line);) {
        if (isMappingLine(line)) {
            const unsigned long long from = std::stoull(line.substr(0, line.find('-')), nullptr, 16);
            const unsigned long long to = std::stoull(line.substr(line.find('-') + 1), nullptr, 16);
            holds = address >= from && address < to;
        } else if (holds && line.rfind("VmFlags:", 0) == 0) {
            return line.find(" hg") != std::string::npos;
        }
    }
    return false;
}

// The huge-page setting the allocator took ("(none)" when the C library's allocator serves).
std::string thpSetting() {
    using Ctl = int (*)(const char *, void *, size_t *, void *, size_t);
    const auto ctl = reinterpret_cast<Ctl>(dlsym(RTLD_DEFAULT, "mallctl"));
    const char *value = nullptr;
    size_t size = sizeof value;
    if (!ctl || ctl("opt.thp", &value, &size, nullptr, 0) != 0 || !value) return "(none)";
    return value;
}
}  // namespace

int main(int argc, char **argv) {
    if (argc < 2) return 2;
    if (std::FILE *f = std::fopen(argv[1], "a")) {
        std::fprintf(f, "%d\n", int(getpid()));
        std::fclose(f);
    }
    std::vector<char *> blocks;
    for (int i = 0; i < 8 * 1024; ++i) {
        blocks.push_back(static_cast<char *>(std::malloc(1000)));
        blocks.back()[0] = char(i);
    }
    char *const big = static_cast<char *>(std::malloc(3 * 1024 * 1024));
    big[0] = 1;
    std::printf("thp=%s\nsmallAdvised=%d\nbigAdvised=%d\n", thpSetting().c_str(), advised(blocks.back()) ? 1 : 0,
                advised(big) ? 1 : 0);
    for (char *b : blocks) std::free(b);
    std::free(big);
    return 0;
}
