// Heap tuning with glibc's allocator: mallopt for where blocks come from and how much room stays,
// madvise for huge pages and for populating the room ahead of use.
#include "platform/Heap.h"

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace {

// Whether PrepareLargeHeap set room aside, and how far ReadyLargeHeap has readied it.
bool      heapPrepared = false;
uintptr_t readiedUpTo = 0;

} // namespace

void PrepareLargeHeap(uint64_t bytes) {
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
    const uintptr_t hugePage = 2u << 20;
    if (bytes < hugePage)
        return;
    int room = static_cast<int>(std::min<uint64_t>(bytes, 1u << 30));
    // Blocks up to the largest size the allocator takes come from the heap, and up to room bytes
    // freed at its top stay there for reuse.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, room);
    // The heap grows once by room and keeps it, mapped but not touched until used; the advice then
    // covers what is later allocated there.
    uintptr_t start = reinterpret_cast<uintptr_t>(sbrk(0));
    mallopt(M_TOP_PAD, room);
    void* volatile block = std::malloc(8u << 20); // volatile: the pair is not optimised away
    std::free(block);
    mallopt(M_TOP_PAD, 2 << 20);
    uintptr_t end = reinterpret_cast<uintptr_t>(sbrk(0));
    start = (start + hugePage - 1) & ~(hugePage - 1);
    if (end > start)
        madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
    heapPrepared = true;
#endif
}

uint64_t ReadyLargeHeap(uint64_t bytes) {
#if defined(__GLIBC__) && defined(MADV_POPULATE_WRITE)
    const uintptr_t page = 4096;
    if (!heapPrepared || bytes == 0)
        return 0;
    // The allocator takes new memory from the start of the heap's free top (whose size mallinfo2
    // reports as keepcost) upwards; its first page holds the allocator's own header and is left
    // alone. The pages are populated, never written: they stay zero, as the heap's fresh memory is.
    uintptr_t end = reinterpret_cast<uintptr_t>(sbrk(0));
    if (readiedUpTo == 0) {
        struct mallinfo2 info = mallinfo2();
        readiedUpTo = (end - info.keepcost + page) & ~(page - 1);
    }
    uintptr_t to = std::min<uint64_t>(readiedUpTo + bytes, end) & ~(page - 1);
    if (to <= readiedUpTo ||
        madvise(reinterpret_cast<void*>(readiedUpTo), to - readiedUpTo, MADV_POPULATE_WRITE) != 0) {
        heapPrepared = false; // nothing more to ready, or a system without the advice
        return 0;
    }
    uint64_t readied = to - readiedUpTo;
    readiedUpTo = to;
    return readied;
#else
    return 0;
#endif
}
