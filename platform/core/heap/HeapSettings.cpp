// The heap in huge pages, set inside the program. A window's first report touches tens of
// megabytes of fresh memory, and the system hands fresh memory over one 4 KiB page at a fault; on
// a virtual machine each fault is dear, and the faults are most of what a first report costs
// beyond its reads. The program's allocator (jemalloc, which a program linking this file uses in
// place of the C library's) asks the system for transparent huge pages on every mapping it makes
// for the heap, where the system grants them on request (Debian's and Ubuntu's setting): the same
// memory then comes 2 MiB at a fault, large blocks (a report's row table and merge list) included.
// Where the system grants none, nothing changes.
//
// The allocator reads this setting when it first allocates, before anything of the program runs,
// so the program starts once. MALLOC_CONF in the environment is read after it and wins:
// `MALLOC_CONF=thp:default` keeps the system's small pages.
extern "C" {
// The allocator looks this name up in the program; it must be defined in the executable itself.
extern const char *malloc_conf;
const char *malloc_conf = "thp:always";
}
