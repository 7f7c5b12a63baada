#pragma once
// The heap in huge pages. A window's first report touches tens of megabytes of fresh memory, and
// the system hands fresh memory over one 4 KiB page at a fault; on a virtual machine each fault is
// dear, and the faults are most of what a first report costs beyond its reads. The C library lays
// its heap in transparent huge pages when the program asks for it at start (glibc's
// `glibc.malloc.hugetlb=1`), where the system grants them on request (Debian's and Ubuntu's
// setting): the same memory then comes 2 MiB at a fault. Where the system grants none, or a C
// library does not know the setting, nothing changes.
//
// The library also maps each block of more than 128 KiB on its own, outside the heap and so in
// small pages, until such a block is freed (it then raises that threshold to the block's size). A
// report's row table and merge list (about 2 MB at the most) are such blocks, and were most of a
// first report's faults: blocks up to 4 MiB come from the heap as well
// (`glibc.malloc.mmap_threshold`). Larger ones, an import's file buffers, keep mappings of their
// own, in huge pages too where the system grants them, and go back to the system when freed.

namespace qx {

// Called first in main(), with main's own argv. The C library reads its settings only when a
// program starts: without the setting, the program starts itself again with it added to
// GLIBC_TUNABLES (same process, same arguments, the rest of its environment) and does not return
// from here; the threshold is added with it unless GLIBC_TUNABLES names one already. A start whose
// GLIBC_TUNABLES already names the huge pages (to either value: the operator's choice, which
// leaves the threshold alone too) or that runs with preloaded libraries (a checker's or
// profiler's, which a new start would shed) goes on as it is, as does one whose new start fails;
// the environment of this start is never changed. The second start costs the loading of the
// libraries the program links (the largest, the web engine, is loaded only when needed: WebPage.h).
void useHugePagesForTheHeap(char **argv);

}  // namespace qx
