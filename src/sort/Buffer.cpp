// This file implements the sort's buffers, on huge pages where they are large.
#include "sort/Buffer.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace sortkeys {

namespace {

constexpr size_t kHugePage = size_t{2} << 20;
// From this size on a buffer goes on huge pages: the radix passes write its items at random,
// and 8 MiB of 4 KiB pages is about what a core's second-level TLB covers, so over more most of
// those writes would miss it. A smaller buffer comes from memory that earlier buffers freed,
// without new page faults.
constexpr size_t kHugeFrom = size_t{8} << 20;

}  // namespace

void BufferFree::operator()(void* p) const { std::free(p); }

void* AllocateBuffer(size_t bytes) {
  void* p = nullptr;
  if (bytes >= kHugeFrom) {
    const size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
    p = std::aligned_alloc(kHugePage, rounded);
    // Only advice: without huge pages the buffer works the same.
    if (p != nullptr) madvise(p, rounded, MADV_HUGEPAGE);
  } else {
    p = std::malloc(bytes == 0 ? 1 : bytes);
  }
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

}  // namespace sortkeys
