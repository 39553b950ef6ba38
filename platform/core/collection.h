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
// - Elements are std::shared_ptr<T>, never empty. Item and enumeration hand
//   out the stored objects themselves (new counted references), not copies;
//   an object so obtained stays alive while its holder keeps it, after its
//   removal or the collection's end included. Destroying the collection
//   releases its references to all elements.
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
// - One thread: nothing is locked.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/core/runtime_error.h"

namespace platform {

template <class T>
class Collection final {
  // An entry keeps no hash (8 bytes less each, room the sequence number
  // takes instead): a new index hashes the keys again.
  struct Entry {
    std::uint64_t sequence = 0;  // how many elements were added before this one
    std::string key;
    std::shared_ptr<T> item;  // empty once removed, until the next compaction
  };

  // What a collection shares with its enumerators: how many compactions it
  // has made, or kEnded once it is gone.
  struct Epoch {
    std::uint64_t compactions = 0;
  };
  static constexpr std::uint64_t kEnded = std::numeric_limits<std::uint64_t>::max();

 public:
  // Steps through the collection as the contract above says. Next() hands
  // out the next element, or an empty reference once none is left; it can be
  // called again later and then yields what was added meanwhile.
  //
  // An enumerator keeps its place as an entry number, valid until the next
  // compaction, and the sequence number of the next element it has not
  // passed; after a compaction it finds its place again from the latter
  // (entries stay sorted by sequence number). Copies enumerate on their own.
  //
  // No move members on purpose: a move falls back to the copy, so that a
  // moved-from enumerator still enumerates.
  // NOLINTNEXTLINE(cppcoreguidelines-special-member-functions)
  class Enumerator final {
   public:
    Enumerator(const Enumerator&) noexcept = default;
    Enumerator& operator=(const Enumerator&) noexcept = default;
    ~Enumerator() = default;

    [[nodiscard]] std::shared_ptr<T> Next() {
      const std::shared_ptr<T>* item = Advance();
      return item != nullptr ? *item : nullptr;
    }

   private:
    friend class Collection;
    explicit Enumerator(const Collection& collection) noexcept
        : collection_(&collection),
          epoch_(collection.epoch_),
          compactions_(collection.epoch_->compactions) {}

    // The stored reference of the next element, or nullptr if there is none
    // (now) or the collection is gone.
    [[nodiscard]] const std::shared_ptr<T>* Advance() noexcept {
      if (epoch_->compactions != compactions_ && !FindPlace()) [[unlikely]] {
        return nullptr;
      }
      // Iterators, not indexes: no division by the entry's size a step.
      const auto& entries = collection_->entries_;
      const auto end = entries.end();
      for (auto entry = entries.begin() + static_cast<std::ptrdiff_t>(position_); entry < end;
           ++entry) {
        ++position_;
        if (entry->item) {
          next_sequence_ = entry->sequence + 1;
          return &entry->item;
        }
      }
      return nullptr;
    }

    // After a compaction: the first entry not yet passed. False once the
    // collection is gone; the ended mark is never taken over as the
    // enumerator's own, so every later step (and every copy) comes here and
    // stops again. Cold, so that it stays out of Advance and a step is small
    // enough for the compiler to inline into the caller's loop.
    [[gnu::cold]] bool FindPlace() noexcept {
      if (epoch_->compactions == kEnded) {
        return false;
      }
      compactions_ = epoch_->compactions;
      const auto& entries = collection_->entries_;
      const auto place = std::partition_point(
          entries.begin(), entries.end(),
          [this](const Entry& entry) { return entry.sequence < next_sequence_; });
      position_ = static_cast<std::size_t>(place - entries.begin());
      return true;
    }

    const Collection* collection_;  // read only while the epoch says it lives
    std::shared_ptr<const Epoch> epoch_;
    std::uint64_t compactions_;
    std::size_t position_ = 0;         // the next entry to look at
    std::uint64_t next_sequence_ = 0;  // no element before this one is yielded again
  };

  struct Sentinel final {};

  // An input iterator over an Enumerator, for range-for and the algorithms.
  // It keeps the current element alive itself, by a counted reference of its
  // own, so the body of a loop may remove it, or end the collection. Taking
  // and dropping that count is about half of a step's instructions; a
  // reference to the stored element would be cheaper, and dangle in just
  // those two cases.
  class Iterator final {
   public:
    using value_type = std::shared_ptr<T>;
    using difference_type = std::ptrdiff_t;
    using iterator_concept = std::input_iterator_tag;

    [[nodiscard]] const std::shared_ptr<T>& operator*() const noexcept { return current_; }
    [[nodiscard]] T* operator->() const noexcept { return current_.get(); }
    Iterator& operator++() noexcept {
      if (const std::shared_ptr<T>* next = enumerator_.Advance()) {
        current_ = *next;
      } else {
        current_.reset();
      }
      return *this;
    }
    void operator++(int) noexcept { ++*this; }
    [[nodiscard]] friend bool operator==(const Iterator& it, Sentinel /*end*/) noexcept {
      return !it.current_;
    }

   private:
    friend class Collection;
    explicit Iterator(Enumerator enumerator) noexcept : enumerator_(std::move(enumerator)) {
      ++*this;
    }

    Enumerator enumerator_;
    std::shared_ptr<T> current_;
  };

  Collection() : epoch_(std::make_shared<Epoch>()) {}
  // A runtime object, reached by reference: neither copied nor moved, so that
  // enumerators never lose it.
  Collection(const Collection&) = delete;
  Collection& operator=(const Collection&) = delete;
  Collection(Collection&&) = delete;
  Collection& operator=(Collection&&) = delete;
  ~Collection() { epoch_->compactions = kEnded; }

  void Add(std::shared_ptr<T> item, std::string key) {
    if (!item) {
      throw RuntimeError("an empty reference cannot be added to a collection");
    }
    if (live_ == static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max())) {
      throw RuntimeError("the collection is full: it cannot hold more elements");
    }
    const std::size_t hash = Hash(key);
    if (Find(key, hash) != kNotFound) {
      throw RuntimeError("the key " + QuoteForMessage(key) +
                         " is already in use in this collection");
    }
    if (index_.empty() || (entries_.size() + 1) * 4 > index_.size() * 3) {
      Reindex(std::vector<std::uint32_t>(CapacityFor(live_ + 1), kEmpty));
    }
    entries_.push_back(Entry{added_, std::move(key), std::move(item)});
    // Nothing below can fail: the element is in.
    ++added_;
    ++live_;
    index_[FreeSlot(hash)] = static_cast<std::uint32_t>(entries_.size() - 1);
  }

  void Remove(std::string_view key) {
    const std::size_t slot = Find(key, Hash(key));
    if (slot == kNotFound) {
      throw RuntimeError("nothing is stored under the key " + QuoteForMessage(key) +
                         " in this collection");
    }
    Entry& entry = entries_[index_[slot]];
    index_[slot] = kRemoved;
    std::shared_ptr<T> released = std::move(entry.item);
    std::string().swap(entry.key);
    --live_;
    // Compact once the removed entries outnumber the live ones; the index
    // keeps its size, so this allocates nothing and cannot fail.
    if (entries_.size() - live_ > std::max<std::size_t>(live_, kMinCompaction)) {
      std::fill(index_.begin(), index_.end(), kEmpty);
      Reindex(std::move(index_));
    }
    // `released` goes last, when the collection is already consistent.
  }

  [[nodiscard]] std::shared_ptr<T> Item(std::string_view key) const {
    const std::size_t slot = Find(key, Hash(key));
    if (slot == kNotFound) {
      throw RuntimeError("nothing is stored under the key " + QuoteForMessage(key) +
                         " in this collection");
    }
    return entries_[index_[slot]].item;
  }

  [[nodiscard]] std::int32_t Count() const noexcept { return static_cast<std::int32_t>(live_); }

  [[nodiscard]] Enumerator NewEnum() const noexcept { return Enumerator(*this); }
  [[nodiscard]] Iterator begin() const noexcept { return Iterator(NewEnum()); }
  [[nodiscard]] Sentinel end() const noexcept { return {}; }

 private:
  static constexpr std::uint32_t kEmpty = std::numeric_limits<std::uint32_t>::max();
  static constexpr std::uint32_t kRemoved = kEmpty - 1;
  static constexpr std::size_t kNotFound = std::numeric_limits<std::size_t>::max();
  static constexpr std::size_t kMinCompaction = 16;

  // 64-bit FNV-1a: for keys as short as pet codes it takes a few
  // instructions a byte, inline, where std::hash makes a library call.
  [[nodiscard]] static std::size_t Hash(std::string_view key) noexcept {
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char ch : key) {
      hash = (hash ^ static_cast<unsigned char>(ch)) * 1099511628211ULL;
    }
    return static_cast<std::size_t>(hash);
  }

  // The smallest power of two, at least 8, in which `count` entries fill at
  // most a third of the slots: room to grow more than twofold before the
  // next reindexing at three quarters.
  [[nodiscard]] static std::size_t CapacityFor(std::size_t count) noexcept {
    return std::bit_ceil(std::max<std::size_t>(8, count * 3));
  }

  // Linear probing. Every probe sequence ends at an empty slot, since at
  // most three quarters of the slots are ever filled or marked removed.
  [[nodiscard]] std::size_t Find(std::string_view key, std::size_t hash) const noexcept {
    if (index_.empty()) {
      return kNotFound;
    }
    const std::size_t mask = index_.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
      const std::uint32_t at = index_[slot];
      if (at == kEmpty) {
        return kNotFound;
      }
      if (at != kRemoved && entries_[at].key == key) {
        return slot;
      }
    }
  }

  [[nodiscard]] std::size_t FreeSlot(std::size_t hash) const noexcept {
    const std::size_t mask = index_.size() - 1;
    std::size_t slot = hash & mask;
    while (index_[slot] != kEmpty && index_[slot] != kRemoved) {
      slot = (slot + 1) & mask;
    }
    return slot;
  }

  // Drops the removed entries, keeping the order, and indexes the live ones
  // in `index` (all slots empty, of any power-of-two size that fits them).
  // Moves of strings and shared_ptrs cannot fail, so neither can this.
  void Reindex(std::vector<std::uint32_t> index) noexcept {
    if (live_ != entries_.size()) {
      std::erase_if(entries_, [](const Entry& entry) { return !entry.item; });
      ++epoch_->compactions;  // enumerators find their places again
    }
    index_ = std::move(index);
    for (std::size_t at = 0; at < entries_.size(); ++at) {
      index_[FreeSlot(Hash(entries_[at].key))] = static_cast<std::uint32_t>(at);
    }
  }

  std::vector<Entry> entries_;        // dense, in the order of adding
  std::vector<std::uint32_t> index_;  // slot -> entry number, kEmpty or kRemoved
  std::size_t live_ = 0;              // entries with an element
  std::uint64_t added_ = 0;           // elements ever added: the next sequence number
  std::shared_ptr<Epoch> epoch_;      // shared with the enumerators
};

}  // namespace platform
