// A program that asks for the heap in huge pages as the client does, for the tests of that start:
// each start appends a line to the file named by its first argument (its process id), then the
// program says on standard output its process id, its GLIBC_TUNABLES, its arguments, and whether
// a part of its heap is advised for huge pages after it has grown by 8 MiB, whether a block of
// 3 MiB lies in the heap (more than the heap keeps free at its top), and its QX_PROBE_MARK.
#include "qx/HeapPages.h"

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
}  // namespace

int main(int argc, char **argv) {
    if (argc < 2) return 2;
    if (std::FILE *f = std::fopen(argv[1], "a")) {
        std::fprintf(f, "%d\n", int(getpid()));
        std::fclose(f);
    }
    qx::useHugePagesForTheHeap(argv);
    std::vector<char *> blocks;
    for (int i = 0; i < 8 * 1024; ++i) {
        blocks.push_back(static_cast<char *>(std::malloc(1000)));
        blocks.back()[0] = char(i);
    }
    char *const big = static_cast<char *>(std::malloc(3 * 1024 * 1024));
    big[0] = 1;
    const auto address = reinterpret_cast<unsigned long long>(big);
    bool advised = false, inHeap = false, bigInHeap = false;
    std::ifstream maps("/proc/self/smaps");
    for (std::string line; std::getline(maps, line);) {
        if (isMappingLine(line)) {
            inHeap = line.find("[heap]") != std::string::npos;
            const unsigned long long from = std::stoull(line.substr(0, line.find('-')), nullptr, 16);
            const unsigned long long to = std::stoull(line.substr(line.find('-') + 1), nullptr, 16);
            if (inHeap && address >= from && address < to) bigInHeap = true;
        }
        if (inHeap && line.rfind("VmFlags:", 0) == 0 && line.find(" hg") != std::string::npos) advised = true;
    }
    const char *tunables = std::getenv("GLIBC_TUNABLES");
    const char *mark = std::getenv("QX_PROBE_MARK");
    std::printf("pid=%d\ntunables=%s\nadvised=%d\nbigInHeap=%d\nmark=%s\n", int(getpid()),
                tunables ? tunables : "(none)", advised ? 1 : 0, bigInHeap ? 1 : 0, mark ? mark : "(none)");
    for (int i = 2; i < argc; ++i) std::printf("arg=%s\n", argv[i]);
    for (char *b : blocks) std::free(b);
    std::free(big);
    return 0;
}
