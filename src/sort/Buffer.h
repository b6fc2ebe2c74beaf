// Buffers of many plain items for the sort, left unwritten, on huge pages when they are large.
#pragma once

#include <cstddef>
#include <memory>
#include <type_traits>

namespace sortkeys {

struct BufferFree {
  void operator()(void* p) const;
};

template <class T>
using Buffer = std::unique_ptr<T[], BufferFree>;

// The storage of `bytes` bytes; a large one on pages of 2 MiB, so that walking it at random
// takes few translations and filling it few page faults. Throws std::bad_alloc.
void* AllocateBuffer(size_t bytes);

// Room for count items, left unwritten: every use writes an item before it reads it.
template <class T>
Buffer<T> MakeBuffer(size_t count) {
  // Plain items live in storage from malloc as soon as they are written (implicit lifetime).
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);
  return Buffer<T>(static_cast<T*>(AllocateBuffer(count * sizeof(T))));
}

}  // namespace sortkeys
