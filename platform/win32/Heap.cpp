// Heap tuning on Windows: not provided; the system's heap is left as it is.
#include "platform/Heap.h"

void PrepareLargeHeap(uint64_t bytes) {}

uint64_t ReadyLargeHeap(uint64_t bytes) {
    return 0;
}
