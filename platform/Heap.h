// Heap tuning for the programs: the main heap made ready for a large working set before the work
// starts, so that it spends less time in page faults. Where the system offers no such control
// (Windows, a C library other than glibc) both calls do nothing. The engine never uses these.
#pragma once

#include <cstdint>

// Prepares the main heap for a working set of about bytes (from 2 MiB; less changes nothing):
// blocks up to 32 MiB come from the heap, which keeps that much room, backed by huge pages where
// the system offers them; that spares most page faults. Call first, before any thread starts.
void PrepareLargeHeap(uint64_t bytes);
// Has the system supply up to bytes more of the pages that the allocator takes next from the room
// that PrepareLargeHeap set aside, so that the program's later work does not wait for them; the
// heap's contents do not change. The bytes readied; 0 when nothing more can be.
uint64_t ReadyLargeHeap(uint64_t bytes);
