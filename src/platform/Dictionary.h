// The keyed dictionary: Variant keys compared exactly, entries in the order of adding.
//
// Texts compare case-sensitively and a text never equals a number; numbers of any type compare
// by their exact value (ExactNumber.h), and NaN equals NaN. Add, lookup and remove take constant
// average time.
//
// The entries lie in one vector in the order of adding; an open-addressed index of slots (linear
// probing, each slot an entry's position and its key's hash) finds them, so a lookup touches one
// or two cache lines and an entry costs no allocation of its own.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/ComError.h"
#include "platform/Variant.h"

namespace platform {

// Hash and equality of dictionary keys. An array cannot be a key (failure 5).
struct VariantKeyHash {
  size_t operator()(const Variant& key) const;
};
struct VariantKeyEqual {
  bool operator()(const Variant& a, const Variant& b) const;
};
// Raises failure 5 when the value cannot serve as a key.
void CheckKey(const Variant& key);

template <class V>
class Dictionary {
 public:
  struct Entry {
    Variant key;
    V value;
  };

  size_t count() const { return live_; }
  bool exists(const Variant& key) const { return find(key) != nullptr; }

  // Makes room for `entries` entries in all, so that adding them does not grow the storage.
  void reserve(size_t entries) {
    entries_.reserve(entries);
    if (SlotsFor(entries) > slots_.size()) rebuildIndex(SlotsFor(entries));
  }

  // Adds an entry; a key that is present already is failure 457.
  void add(const Variant& key, V value) {
    if (!addIfAbsent(key, std::move(value))) Raise(err::kKeyAlreadyExists);
  }

  // Adds the entry unless the key is present; returns whether it was added. A hash from
  // prefetch (of this key) spares hashing it again.
  bool addIfAbsent(const Variant& key, V value, std::optional<uint32_t> prefetched = std::nullopt) {
    CheckKey(key);
    const uint32_t hash = prefetched ? *prefetched : HashOf(key);
    if (lookup(key, hash) != kMissing) return false;
    if (SlotsFor(used_ + 1) > slots_.size()) rebuildIndex(SlotsFor(2 * live_ + 1));
    entries_.push_back(Entry{key, std::move(value)});
    place(static_cast<uint32_t>(entries_.size()), hash);
    ++live_;
    ++used_;
    return true;
  }

  const V* find(const Variant& key) const {
    CheckKey(key);
    if (live_ == 0) return nullptr;  // without hashing the key
    const size_t slot = lookup(key, HashOf(key));
    return slot == kMissing ? nullptr : &entries_[slots_[slot].entry - 1]->value;
  }
  V* find(const Variant& key) {
    return const_cast<V*>(static_cast<const Dictionary*>(this)->find(key));
  }

  // A lookup in two steps, for walks over many keys whose slots lie far apart in memory:
  // prefetch hashes the key and asks for its slot; find with that hash, a few keys later, does
  // not hash it again. A key that cannot serve gives no hash, and find reports it then.
  std::optional<uint32_t> prefetch(const Variant& key) const {
    if (live_ == 0 || key.isArray() || key.type() == VarType::Error) return std::nullopt;
    const uint32_t hash = HashOf(key);
    __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
    return hash;
  }
  // The same for a text key before its Variant is made.
  std::optional<uint32_t> prefetchText(std::u16string_view text) const {
    if (live_ == 0) return std::nullopt;
    const uint32_t hash = Mixed(std::hash<std::u16string_view>()(text));  // as for a String
    __builtin_prefetch(&slots_[hash & (slots_.size() - 1)]);
    return hash;
  }
  const V* find(const Variant& key, std::optional<uint32_t> hash) const {
    if (!hash) return find(key);
    const size_t slot = lookup(key, *hash);
    return slot == kMissing ? nullptr : &entries_[slots_[slot].entry - 1]->value;
  }

  bool remove(const Variant& key) {
    CheckKey(key);
    const size_t slot = lookup(key, HashOf(key));
    if (slot == kMissing) return false;
    entries_[slots_[slot].entry - 1].reset();
    slots_[slot].entry = kRemoved;
    --live_;
    if (entries_.size() > 32 && live_ < entries_.size() / 2) compact();
    return true;
  }

  void clear() {
    entries_.clear();
    slots_.clear();
    live_ = used_ = 0;
  }

  // Calls f(key, value) for every entry, in the order of adding.
  template <class F>
  void forEach(F&& f) const {
    for (const std::optional<Entry>& e : entries_) {
      if (e) f(e->key, e->value);
    }
  }

 private:
  // A slot holds the entry's position + 1; 0 is a free slot, kRemoved one whose entry went.
  struct Slot {
    uint32_t entry = 0;
    uint32_t hash = 0;
  };
  static constexpr uint32_t kRemoved = UINT32_MAX;
  static constexpr size_t kMissing = SIZE_MAX;

  static uint32_t HashOf(const Variant& key) { return Mixed(VariantKeyHash()(key)); }
  // Mixed, so that keys whose hashes differ only in high bits (pointers) spread over the slots.
  static uint32_t Mixed(size_t hash) {
    return static_cast<uint32_t>((uint64_t{hash} * 0x9E3779B97F4A7C15ull) >> 32);
  }
  // The slots for n entries: a power of two, at most three quarters full.
  static size_t SlotsFor(size_t n) { return std::bit_ceil(std::max<size_t>(16, n + n / 3 + 1)); }

  // The slot of the key, or kMissing.
  size_t lookup(const Variant& key, uint32_t hash) const {
    if (live_ == 0) return kMissing;
    const size_t mask = slots_.size() - 1;
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      const Slot& s = slots_[i];
      if (s.entry == 0) return kMissing;
      if (s.entry != kRemoved && s.hash == hash &&
          VariantKeyEqual()(entries_[s.entry - 1]->key, key)) {
        return i;
      }
    }
  }

  void place(uint32_t entry, uint32_t hash) {
    const size_t mask = slots_.size() - 1;
    size_t i = hash & mask;
    while (slots_[i].entry != 0) i = (i + 1) & mask;
    slots_[i] = Slot{entry, hash};
  }

  // A fresh index of the live entries, without the slots of removed ones. The slots keep each
  // key's hash, so no key is read or hashed again.
  void rebuildIndex(size_t slots) {
    const std::vector<Slot> old = std::exchange(slots_, std::vector<Slot>(slots));
    used_ = 0;
    for (const Slot& s : old) {
      if (s.entry == 0 || s.entry == kRemoved) continue;
      place(s.entry, s.hash);
      ++used_;
    }
  }

  void compact() {
    std::vector<std::optional<Entry>> live;
    live.reserve(live_);
    std::vector<uint32_t> moved(entries_.size());  // each live entry's new position + 1
    for (size_t e = 0; e < entries_.size(); ++e) {
      if (!entries_[e]) continue;
      live.push_back(std::move(entries_[e]));
      moved[e] = static_cast<uint32_t>(live.size());
    }
    for (Slot& s : slots_)
      if (s.entry != 0 && s.entry != kRemoved) s.entry = moved[s.entry - 1];
    entries_ = std::move(live);
    rebuildIndex(SlotsFor(2 * live_));
  }

  std::vector<std::optional<Entry>> entries_;
  std::vector<Slot> slots_;
  size_t live_ = 0;  // entries present
  size_t used_ = 0;  // slots taken, removed ones included
};

}  // namespace platform
