// SPDX-License-Identifier: MIT
#pragma once

// platform::Collection<T>: the keyed, ordered collection of shared objects.
//
// Contract
// - Order: elements stand in the order of adding; Add puts an element after
//   all others. Removal keeps the order of the rest.
// - Keys: text (UTF-8 bytes), compared exactly, byte for byte: " 1", "1" and
//   " 01" are three keys; case, blanks and any character, NUL included, count.
//   A key is only ever a key, never a position.
// - Elements are platform::Ref<T> (T derives from platform::RefCounted),
//   never empty. Item and Next hand out the stored objects themselves (new
//   counted references), not copies; an object so obtained stays alive while
//   its holder keeps it, after its removal or the collection's end included.
//   A range-for hands its body the stored object itself (T*), taking no
//   count: that object stays alive until the loop ends, whatever the body
//   does to the collection; to keep it longer, the body takes a Ref of it.
//   (So an element removed while a range-for runs is released later: when
//   removed entries are next compacted away, or at the collection's end.)
//   Destroying the collection releases its references to all elements (once
//   no range-for over it runs any more).
// - Cost: Add, Item and Remove take average O(1) (a hash index over a dense
//   array of entries); Count O(1); an enumeration O(1) a step, amortised.
// - Failures raise platform::RuntimeError naming the key, and leave the
//   collection exactly as it was (the strong guarantee):
//     Add    — the key is already in use; the reference is empty; the
//              collection already holds the largest Count (2^31 - 1).
//     Item   — nothing is stored under the key.
//     Remove — nothing is stored under the key.
//   A lack of memory raises std::bad_alloc, with the same guarantee.
// - Enumeration (NewEnum, or begin()/end() for a range-for) yields the
//   elements first to last. Changing the collection during an enumeration is
//   safe and has this outcome: an element present when the enumeration gets
//   to its place is yielded; one removed before that is not; one added during
//   the enumeration is yielded, at the end; none is yielded twice. The element
//   that a step handed out stays alive while the holder keeps it, even if it
//   is removed meanwhile.
// - An enumerator that outlives its collection yields nothing more.
// - One thread: nothing is locked, and the counts are not atomic.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <string>
#include <string_view>
#include <utility>
#include <vector>
#include <version>

#include "platform/core/ref.h"
#include "platform/core/runtime_error.h"

namespace platform {

namespace detail {

// Tells the optimizer that this point is never reached: the standard's own
// std::unreachable where the library has it (C++23), else each compiler's
// built-in.
[[noreturn]] inline void Unreachable() noexcept {
#if defined(__cpp_lib_unreachable)
  std::unreachable();
#elif defined(_MSC_VER) && !defined(__clang__)
  __assume(false);
#else
  __builtin_unreachable();
#endif
}

}  // namespace detail

template <class T>
class Collection final {
  // An entry keeps its key's hash: a new index places the entries without
  // hashing a key again, and a probe compares a key only where the hashes
  // agree.
  struct Entry {
    std::uint64_t sequence = 0;  // elements added before this one; kGone once removed
    std::uint64_t hash = 0;
    std::string key;
    Ref<T> item;  // empty once removed, unless a range-for held it then
  };
  static constexpr std::uint64_t kGone = std::uint64_t{1} << 63U;

  // What a collection shares with its enumerators. `stamp` changes whenever
  // an entry may have moved (a compaction, a new buffer) and at the end.
  struct Shared final : RefCounted {
    std::uint64_t stamp = 0;
    bool ended = false;
    std::size_t loops = 0;       // range-for iterators alive
    std::vector<Entry> orphans;  // the entries of an ended collection, while loops run
  };

 public:
  // Steps through the collection as the contract above says. Next() hands
  // out the next element, or an empty reference once none is left; it can be
  // called again later and then yields what was added meanwhile.
  //
  // An enumerator keeps its place as a pointer to the next entry, valid while
  // the shared stamp stays as it was, and the sequence number of the next
  // element it has not passed; when the stamp changes it finds its place
  // again from the latter (entries stay sorted by sequence number). Copies
  // enumerate on their own.
  //
  // No move members on purpose: a move falls back to the copy, so that a
  // moved-from enumerator still enumerates.
  // NOLINTNEXTLINE(cppcoreguidelines-special-member-functions)
  class Enumerator final {
   public:
    Enumerator(const Enumerator&) noexcept = default;
    Enumerator& operator=(const Enumerator&) noexcept = default;
    ~Enumerator() = default;

    [[nodiscard]] Ref<T> Next() {
      const Entry* entry = Advance();
      return entry != nullptr ? entry->item : Ref<T>();
    }

   private:
    friend class Collection;
    explicit Enumerator(const Collection& collection) noexcept
        : collection_(&collection),
          shared_(collection.shared_),
          stamp_(collection.shared_->stamp),
          at_(collection.entries_.data()) {}

    // The next entry with an element, or nullptr if there is none (now) or
    // the collection is gone. Once it is gone the enumerator keeps its old
    // stamp, so every later step (and every copy) stops here again.
    [[nodiscard]] const Entry* Advance() noexcept {
      if (shared_->stamp != stamp_) [[unlikely]] {
        if (shared_->ended) {
          return nullptr;
        }
        stamp_ = shared_->stamp;
        at_ = collection_->PlaceOf(next_sequence_);
      }
      // The end pointer itself, one load, rather than data() + size().
      const Entry* const end = std::to_address(collection_->entries_.end());
      // Pointers, not indexes: no multiplication by the entry's size a step.
      for (const Entry* entry = at_; entry < end; ++entry) {  // NOLINT(*-pointer-arithmetic)
        if ((entry->sequence & kGone) == 0) [[likely]] {
          at_ = entry + 1;  // NOLINT(cppcoreguidelines-pro-bounds-pointer-arithmetic)
          next_sequence_ = entry->sequence + 1;
          return entry;
        }
      }
      at_ = end;
      return nullptr;
    }

    const Collection* collection_;  // read only while the shared part says it lives
    Ref<Shared> shared_;
    std::uint64_t stamp_;
    const Entry* at_;                  // the next entry to look at
    std::uint64_t next_sequence_ = 0;  // no element before this one is yielded again
  };

  struct Sentinel final {};

  // An input iterator over an Enumerator, for range-for and the algorithms.
  // It hands out the stored object (T*) and takes no count of it: while any
  // such iterator lives, the collection keeps what is removed (and, at its
  // end, all its entries) instead of releasing it, so the body of a loop may
  // remove the element in hand, or end the collection.
  class Iterator final {
   public:
    using value_type = T*;
    using difference_type = std::ptrdiff_t;
    using iterator_concept = std::input_iterator_tag;

    Iterator(const Iterator& other) noexcept
        : enumerator_(other.enumerator_), current_(other.current_) {
      ++enumerator_.shared_->loops;
    }
    Iterator& operator=(const Iterator& other) noexcept {
      Iterator(other).Swap(*this);
      return *this;
    }
    // A moved-from iterator still ends its loop when destroyed, so a move
    // counts a loop as a copy does.
    // NOLINTNEXTLINE(performance-move-constructor-init)
    Iterator(Iterator&& other) noexcept : Iterator(other) {}
    Iterator& operator=(Iterator&& other) noexcept {
      Iterator(other).Swap(*this);
      return *this;
    }
    ~Iterator() { --enumerator_.shared_->loops; }

    [[nodiscard]] T* operator*() const noexcept { return current_; }
    Iterator& operator++() noexcept {
      if (const Entry* next = enumerator_.Advance()) {
        current_ = next->item.get();
        // A live entry always holds its element; saying so spares the loop a
        // second test (of current_ against the end) each step.
        if (current_ == nullptr) {
          detail::Unreachable();
        }
      } else {
        current_ = nullptr;
      }
      return *this;
    }
    void operator++(int) noexcept { ++*this; }
    [[nodiscard]] friend bool operator==(const Iterator& it, Sentinel /*end*/) noexcept {
      return it.current_ == nullptr;
    }

   private:
    friend class Collection;
    // Made in place (no Enumerator copied in): one count of the shared part
    // taken, none dropped.
    explicit Iterator(const Collection& collection) noexcept : enumerator_(collection) {
      ++enumerator_.shared_->loops;
      ++*this;
    }
    void Swap(Iterator& other) noexcept {
      std::swap(enumerator_, other.enumerator_);
      std::swap(current_, other.current_);
    }

    Enumerator enumerator_;
    T* current_ = nullptr;
  };

  Collection() : shared_(MakeRef<Shared>()) {}
  // A runtime object, reached by reference: neither copied nor moved, so that
  // enumerators never lose it.
  Collection(const Collection&) = delete;
  Collection& operator=(const Collection&) = delete;
  Collection(Collection&&) = delete;
  Collection& operator=(Collection&&) = delete;
  ~Collection() {
    shared_->ended = true;
    ++shared_->stamp;
    if (shared_->loops > 0) {
      shared_->orphans = std::move(entries_);  // a move: allocates nothing
    }
  }

  void Add(Ref<T> item, std::string key) {
    if (!item) {
      throw RuntimeError("an empty reference cannot be added to a collection");
    }
    if (live_ == static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
      throw RuntimeError("the collection is full: it cannot hold more elements");
    }
    const std::uint64_t hash = Hash(key);
    if (Find(key, hash) != kNotFound) {
      throw RuntimeError("the key " + QuoteForMessage(key) +
                         " is already in use in this collection");
    }
    if (index_.empty() || (entries_.size() + 1) * 4 > index_.size() * 3) {
      // While a loop runs, removed entries stay (they hold what it may use).
      const std::size_t kept = shared_->loops > 0 ? entries_.size() : live_;
      Reindex(std::vector<std::uint32_t>(CapacityFor(kept + 1), kEmpty));
    }
    const Entry* const before = entries_.data();
    entries_.push_back(Entry{added_, hash, std::move(key), std::move(item)});
    // Nothing below can fail: the element is in.
    if (entries_.data() != before) {
      ++shared_->stamp;  // a new buffer
    }
    ++added_;
    ++live_;
    index_[FreeSlot(hash)] = static_cast<std::uint32_t>(entries_.size() - 1);
  }

  void Remove(std::string_view key) {
    const std::size_t slot = Find(key, Hash(key));
    if (slot == kNotFound) {
      ThrowAbsent(key);
    }
    Entry& entry = entries_[index_[slot]];
    index_[slot] = kRemoved;
    entry.sequence |= kGone;
    Ref<T> released;
    if (shared_->loops == 0) {
      released = std::move(entry.item);
    }
    std::string().swap(entry.key);
    --live_;
    // Compact once the removed entries outnumber the live ones (and no loop
    // runs); the index keeps its size, so this allocates nothing and cannot
    // fail.
    if (shared_->loops == 0 &&
        entries_.size() - live_ > std::max<std::size_t>(live_, kMinCompaction)) {
      std::fill(index_.begin(), index_.end(), kEmpty);
      Reindex(std::move(index_));
    }
    // `released` goes last, when the collection is already consistent.
  }

  [[nodiscard]] Ref<T> Item(std::string_view key) const {
    const std::size_t slot = Find(key, Hash(key));
    if (slot == kNotFound) [[unlikely]] {
      ThrowAbsent(key);
    }
    return entries_[index_[slot]].item;
  }

  [[nodiscard]] std::int32_t Count() const noexcept { return static_cast<std::int32_t>(live_); }

  [[nodiscard]] Enumerator NewEnum() const noexcept { return Enumerator(*this); }
  [[nodiscard]] Iterator begin() const noexcept { return Iterator(*this); }
  [[nodiscard]] Sentinel end() const noexcept { return {}; }

 private:
  static constexpr std::uint32_t kEmpty = std::numeric_limits<std::uint32_t>::max();
  static constexpr std::uint32_t kRemoved = kEmpty - 1;
  static constexpr std::size_t kNotFound = std::numeric_limits<std::size_t>::max();
  static constexpr std::size_t kMinCompaction = 16;

  // After entries moved: the first entry not yet passed by an enumerator
  // whose next element is `next_sequence` or later. Out of line and taking
  // no enumerator, so that an enumerator's state can stay in registers in a
  // caller's loop.
  [[nodiscard, gnu::cold, gnu::noinline]] const Entry* PlaceOf(
      std::uint64_t next_sequence) const noexcept {
    return std::to_address(std::partition_point(
        entries_.begin(), entries_.end(),
        [next_sequence](const Entry& entry) { return (entry.sequence & ~kGone) < next_sequence; }));
  }

  // Out of line and cold: keeps the message's code out of Item's path.
  [[noreturn, gnu::cold, gnu::noinline]] static void ThrowAbsent(std::string_view key) {
    throw RuntimeError("nothing is stored under the key " + QuoteForMessage(key) +
                       " in this collection");
  }

  // 64-bit FNV-1a: for keys as short as pet codes it takes a few
  // instructions a byte, inline, where std::hash makes a library call.
  [[nodiscard]] static std::uint64_t Hash(std::string_view key) noexcept {
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char ch : key) {
      hash = (hash ^ static_cast<unsigned char>(ch)) * 1099511628211ULL;
    }
    return hash;
  }

  // The smallest power of two, at least 8, in which `count` entries fill at
  // most a third of the slots: room to grow more than twofold before the
  // next reindexing at three quarters.
  [[nodiscard]] static std::size_t CapacityFor(std::size_t count) noexcept {
    return std::bit_ceil(std::max<std::size_t>(8, count * 3));
  }

  // Linear probing. Every probe sequence ends at an empty slot, since at
  // most three quarters of the slots are ever filled or marked removed.
  [[nodiscard]] std::size_t Find(std::string_view key, std::uint64_t hash) const noexcept {
    if (index_.empty()) {
      return kNotFound;
    }
    const std::size_t mask = index_.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
      const std::uint32_t at = index_[slot];
      if (at == kEmpty) {
        return kNotFound;
      }
      if (at != kRemoved && entries_[at].hash == hash && entries_[at].key == key) {
        return slot;
      }
    }
  }

  [[nodiscard]] std::size_t FreeSlot(std::uint64_t hash) const noexcept {
    const std::size_t mask = index_.size() - 1;
    std::size_t slot = hash & mask;
    while (index_[slot] != kEmpty && index_[slot] != kRemoved) {
      slot = (slot + 1) & mask;
    }
    return slot;
  }

  // Drops the removed entries (unless a loop runs), keeping the order, and
  // indexes the live ones in `index` (all slots empty, of any power-of-two
  // size that fits them). Moves of strings and Refs cannot fail, so neither
  // can this.
  void Reindex(std::vector<std::uint32_t> index) noexcept {
    if (live_ != entries_.size() && shared_->loops == 0) {
      std::erase_if(entries_, [](const Entry& entry) { return (entry.sequence & kGone) != 0; });
      ++shared_->stamp;  // enumerators find their places again
    }
    index_ = std::move(index);
    for (std::size_t at = 0; at < entries_.size(); ++at) {
      if ((entries_[at].sequence & kGone) == 0) {
        index_[FreeSlot(entries_[at].hash)] = static_cast<std::uint32_t>(at);
      }
    }
  }

  std::vector<Entry> entries_;        // dense, in the order of adding
  std::vector<std::uint32_t> index_;  // slot -> entry number, kEmpty or kRemoved
  std::size_t live_ = 0;              // entries with an element
  std::uint64_t added_ = 0;           // elements ever added: the next sequence number
  Ref<Shared> shared_;                // shared with the enumerators
};

}  // namespace platform
