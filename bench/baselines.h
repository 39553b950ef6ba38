// SPDX-License-Identifier: MIT
#pragma once

// The designs the pet collection is measured against, each doing the same
// work as CPets: make a pet from five texts, store it under its code in the
// order of adding, look it up, enumerate, remove. The three compact
// dictionaries index their entries exactly as CPets does (LinearIndex below),
// so that they differ from it, and from each other, only in what they hold,
// hash and hand out.

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <list>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "pets/cpet.h"

namespace baseline {

inline std::shared_ptr<CPet> MakePet(std::string name, std::string type, std::string breed,
                                     std::string color, std::string code) {
  auto pet = std::make_shared<CPet>();
  pet->PetCode(std::move(code));
  pet->PetName(std::move(name));
  pet->AnimalType(std::move(type));
  pet->Breed(std::move(breed));
  pet->Color(std::move(color));
  return pet;
}

// (a) A hash map from key to a node of a linked list that keeps the order.
class HashMapAndList {
 public:
  void Add(std::string name, std::string type, std::string breed, std::string color,
           std::string code) {
    auto pet = MakePet(std::move(name), std::move(type), std::move(breed), std::move(color), code);
    order_.emplace_back(code, std::move(pet));
    auto node = std::prev(order_.end());
    if (!index_.emplace(std::move(code), node).second) {
      order_.pop_back();
      throw std::runtime_error("key in use");
    }
  }
  [[nodiscard]] std::shared_ptr<CPet> Item(const std::string& key) const {
    return index_.at(key)->second;
  }
  void Remove(const std::string& key) {
    const auto found = index_.find(key);
    if (found == index_.end()) {
      throw std::runtime_error("no such key");
    }
    order_.erase(found->second);
    index_.erase(found);
  }
  template <class F>
  void ForEach(F&& f) const {
    for (const auto& [key, pet] : order_) {
      f(*pet);
    }
  }

 private:
  using Order = std::list<std::pair<std::string, std::shared_ptr<CPet>>>;
  Order order_;
  std::unordered_map<std::string, Order::iterator> index_;
};

// How a compact dictionary hashes its keys.
struct StdHash {
  [[nodiscard]] std::uint64_t operator()(std::string_view key) const noexcept {
    return std::hash<std::string_view>{}(key);
  }
};
// FNV-1a, as CPets hashes: cheaper than std::hash for keys as short as pet
// codes.
struct Fnv1aHash {
  [[nodiscard]] std::uint64_t operator()(std::string_view key) const noexcept {
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char ch : key) {
      hash = (hash ^ static_cast<unsigned char>(ch)) * 1099511628211ULL;
    }
    return hash;
  }
};

// CPets' index, written out again: slots of entry numbers, probed linearly
// from the hash; a new index, of the smallest power of two (8 at least) that
// the entries fill to a third at most, once an entry more would fill it past
// three quarters; removed entries compacted away, into the same slots, once
// they outnumber the live ones (and 16).
class LinearIndex {
 public:
  static constexpr std::uint32_t kEmpty = std::numeric_limits<std::uint32_t>::max();
  static constexpr std::uint32_t kRemoved = kEmpty - 1;
  static constexpr std::size_t kNotFound = std::numeric_limits<std::size_t>::max();
  static constexpr std::size_t kMinCompaction = 16;

  [[nodiscard]] bool Full(std::size_t entries) const noexcept {
    return slots_.empty() || (entries + 1) * 4 > slots_.size() * 3;
  }
  [[nodiscard]] static bool Compacts(std::size_t entries, std::size_t live) noexcept {
    return entries - live > std::max(live, kMinCompaction);
  }
  // All slots empty: `count` entries' worth when grown, the same slots when not.
  void Grow(std::size_t count) {
    slots_.assign(std::bit_ceil(std::max<std::size_t>(8, count * 3)), kEmpty);
  }
  void Clear() noexcept { std::fill(slots_.begin(), slots_.end(), kEmpty); }

  // The slot of the entry `matches` says is the one, or kNotFound.
  template <class Matches>
  [[nodiscard]] std::size_t Find(std::uint64_t hash, Matches matches) const {
    if (slots_.empty()) {
      return kNotFound;
    }
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
      const std::uint32_t at = slots_[slot];
      if (at == kEmpty) {
        return kNotFound;
      }
      if (at != kRemoved && matches(at)) {
        return slot;
      }
    }
  }
  void Insert(std::uint64_t hash, std::size_t entry) noexcept {
    const std::size_t mask = slots_.size() - 1;
    std::size_t slot = hash & mask;
    while (slots_[slot] != kEmpty && slots_[slot] != kRemoved) {
      slot = (slot + 1) & mask;
    }
    slots_[slot] = static_cast<std::uint32_t>(entry);
  }
  [[nodiscard]] std::size_t Entry(std::size_t slot) const noexcept { return slots_[slot]; }
  void Remove(std::size_t slot) noexcept { slots_[slot] = kRemoved; }

 private:
  std::vector<std::uint32_t> slots_;
};

// A new counted reference to the stored pet, as CPets hands out.
struct CountedReference {
  [[nodiscard]] static std::shared_ptr<CPet> Of(const std::shared_ptr<CPet>& pet) { return pet; }
};
// A plain reference to the stored pet, for which no count is kept.
struct PlainReference {
  [[nodiscard]] static const CPet& Of(const std::shared_ptr<CPet>& pet) noexcept { return *pet; }
};

// An insertion-ordered compact dictionary of std::shared_ptrs: a dense
// vector of entries in the order of adding (each with its key's hash) under
// CPets' index.
template <class Hash, class Handout>
class CompactDictOf {
 public:
  void Add(std::string name, std::string type, std::string breed, std::string color,
           std::string code) {
    const std::uint64_t hash = Hash{}(code);
    if (Lookup(code, hash) != LinearIndex::kNotFound) {
      throw std::runtime_error("key in use");
    }
    if (index_.Full(entries_.size())) {
      index_.Grow(live_ + 1);
      Reindex();
    }
    auto pet = MakePet(std::move(name), std::move(type), std::move(breed), std::move(color), code);
    entries_.push_back({hash, std::move(code), std::move(pet)});
    ++live_;
    index_.Insert(hash, entries_.size() - 1);
  }
  [[nodiscard]] decltype(auto) Item(std::string_view key) const {
    const std::size_t slot = Lookup(key, Hash{}(key));
    if (slot == LinearIndex::kNotFound) {
      throw std::runtime_error("no such key");
    }
    return Handout::Of(entries_[index_.Entry(slot)].value);
  }
  void Remove(std::string_view key) {
    const std::size_t slot = Lookup(key, Hash{}(key));
    if (slot == LinearIndex::kNotFound) {
      throw std::runtime_error("no such key");
    }
    Entry& entry = entries_[index_.Entry(slot)];
    index_.Remove(slot);
    std::shared_ptr<CPet> released = std::move(entry.value);
    std::string().swap(entry.key);
    --live_;
    if (LinearIndex::Compacts(entries_.size(), live_)) {
      index_.Clear();
      Reindex();
    }
  }
  template <class F>
  void ForEach(F&& f) const {
    for (const Entry& entry : entries_) {
      if (entry.value) {
        f(*entry.value);
      }
    }
  }

 private:
  struct Entry {
    std::uint64_t hash = 0;
    std::string key;
    std::shared_ptr<CPet> value;  // empty once removed
  };

  [[nodiscard]] std::size_t Lookup(std::string_view key, std::uint64_t hash) const {
    return index_.Find(
        hash, [&](std::size_t at) { return entries_[at].hash == hash && entries_[at].key == key; });
  }
  void Reindex() noexcept {
    if (live_ != entries_.size()) {
      std::erase_if(entries_, [](const Entry& entry) { return !entry.value; });
    }
    for (std::size_t at = 0; at < entries_.size(); ++at) {
      index_.Insert(entries_[at].hash, at);
    }
  }

  std::vector<Entry> entries_;
  LinearIndex index_;
  std::size_t live_ = 0;
};

// (b) The compact dictionary with std::hash, handing out counted references
// as CPets does.
using CompactDict = CompactDictOf<StdHash, CountedReference>;

// (c) The strongest design we know for this work, if the contract is let go:
// the compact dictionary with FNV-1a hashing, handing out plain references
// to the stored pets (a pet removed or a dictionary ended during a loop, or
// after a look-up, leaves that reference dangling).
using FnvCompactDict = CompactDictOf<Fnv1aHash, PlainReference>;

template <class T>
class Counted;

// What Counted counts: a count in the object itself.
class CountedObject {
 private:
  template <class T>
  friend class Counted;
  std::size_t references_ = 0;
};

// The fair contender's pet: CPet's five texts, after a count of its own, as
// CPet has (not CPets' own counted reference, so that the contender measures
// its own way of keeping the count).
class CountedPet final : public CountedObject {
 public:
  void PetCode(std::string text) noexcept { pet_code_ = std::move(text); }
  void PetName(std::string text) noexcept { pet_name_ = std::move(text); }
  void AnimalType(std::string text) noexcept { animal_type_ = std::move(text); }
  void Breed(std::string text) noexcept { breed_ = std::move(text); }
  void Color(std::string text) noexcept { color_ = std::move(text); }

 private:
  std::string pet_code_;
  std::string pet_name_;
  std::string animal_type_;
  std::string breed_;
  std::string color_;
};

// An intrusive, non-atomic counted reference, as plain as it gets: the last
// one dropped deletes the object, inline.
template <class T>
class Counted final {
 public:
  Counted() noexcept = default;
  explicit Counted(T* object) noexcept : object_(object) {
    if (object_ != nullptr) {
      ++Count();
    }
  }
  Counted(const Counted& other) noexcept : Counted(other.object_) {}
  Counted(Counted&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  Counted& operator=(const Counted& other) noexcept {
    Counted(other).Swap(*this);
    return *this;
  }
  Counted& operator=(Counted&& other) noexcept {
    Counted(std::move(other)).Swap(*this);
    return *this;
  }
  ~Counted() {
    if (object_ != nullptr && --Count() == 0) {
      delete object_;
    }
  }
  [[nodiscard]] T& operator*() const noexcept { return *object_; }
  [[nodiscard]] T* operator->() const noexcept { return object_; }

 private:
  void Swap(Counted& other) noexcept { std::swap(object_, other.object_); }
  [[nodiscard]] std::size_t& Count() const noexcept {
    return static_cast<CountedObject*>(object_)->references_;
  }

  T* object_ = nullptr;
};

// (d) The fair contender: a design that keeps the collection's whole
// contract, built the strongest way we know, on CPets' index. The FNV-1a
// compact dictionary (hash stored in each entry) holding intrusive,
// non-atomic counted references of its own, handing out a new one from
// Item; an epoch shared with the enumerations, entries with sequence numbers
// so that an enumeration finds its place after a compaction; an enumeration
// step that hands the body the pet without taking a count, the dictionary
// keeping what is removed meanwhile (and its entries at its end) while a loop
// runs.
class FairDict {
  struct Entry {
    std::uint64_t sequence;  // top bit set once removed
    std::uint64_t hash;
    std::string key;
    Counted<CountedPet> value;
  };
  static constexpr std::uint64_t kGone = std::uint64_t{1} << 63U;
  struct Epoch final : CountedObject {
    std::uint64_t stamp = 0;  // changes when entries move, and at the end
    bool ended = false;
    std::size_t loops = 0;
    std::vector<Entry> orphans;
  };

 public:
  FairDict() : epoch_(new Epoch) {}
  FairDict(const FairDict&) = delete;
  FairDict& operator=(const FairDict&) = delete;
  FairDict(FairDict&&) = delete;
  FairDict& operator=(FairDict&&) = delete;
  ~FairDict() {
    epoch_->ended = true;
    ++epoch_->stamp;
    if (epoch_->loops > 0) {
      epoch_->orphans = std::move(entries_);
    }
  }

  void Add(std::string name, std::string type, std::string breed, std::string color,
           std::string code) {
    const std::uint64_t hash = Fnv1aHash{}(code);
    if (Lookup(code, hash) != LinearIndex::kNotFound) {
      throw std::runtime_error("key in use");
    }
    if (index_.Full(entries_.size())) {
      index_.Grow((epoch_->loops > 0 ? entries_.size() : live_) + 1);
      Reindex();
    }
    Counted<CountedPet> pet(new CountedPet);
    pet->PetCode(code);
    pet->PetName(std::move(name));
    pet->AnimalType(std::move(type));
    pet->Breed(std::move(breed));
    pet->Color(std::move(color));
    const Entry* before = entries_.data();
    entries_.push_back({added_, hash, std::move(code), std::move(pet)});
    if (entries_.data() != before) {
      ++epoch_->stamp;
    }
    ++added_;
    ++live_;
    index_.Insert(hash, entries_.size() - 1);
  }
  [[nodiscard]] Counted<CountedPet> Item(std::string_view key) const {
    const std::size_t slot = Lookup(key, Fnv1aHash{}(key));
    if (slot == LinearIndex::kNotFound) {
      throw std::runtime_error("no such key");
    }
    return entries_[index_.Entry(slot)].value;
  }
  void Remove(std::string_view key) {
    const std::size_t slot = Lookup(key, Fnv1aHash{}(key));
    if (slot == LinearIndex::kNotFound) {
      throw std::runtime_error("no such key");
    }
    Entry& entry = entries_[index_.Entry(slot)];
    index_.Remove(slot);
    entry.sequence |= kGone;
    Counted<CountedPet> released;
    if (epoch_->loops == 0) {
      released = std::move(entry.value);
    }
    std::string().swap(entry.key);
    --live_;
    if (epoch_->loops == 0 && LinearIndex::Compacts(entries_.size(), live_)) {
      index_.Clear();
      Reindex();
    }
  }
  template <class F>
  void ForEach(F&& f) const {
    const Counted<Epoch> epoch = epoch_;  // the body may end the dictionary
    ++epoch->loops;
    std::uint64_t stamp = epoch->stamp;
    std::uint64_t next_sequence = 0;
    // The entries the loop is past; once they have moved, it goes on at the
    // first one it is not.
    const auto passed = [&](const Entry& entry) {
      return (entry.sequence & ~kGone) < next_sequence;
    };
    std::size_t at = 0;
    for (;;) {
      if (epoch->stamp != stamp) [[unlikely]] {
        if (epoch->ended) {
          break;
        }
        stamp = epoch->stamp;
        at = static_cast<std::size_t>(
            std::partition_point(entries_.begin(), entries_.end(), passed) - entries_.begin());
      }
      if (at == entries_.size()) {
        break;
      }
      const Entry& entry = entries_[at++];
      if ((entry.sequence & kGone) != 0) {
        continue;
      }
      next_sequence = entry.sequence + 1;
      f(*entry.value);
    }
    --epoch->loops;
  }

 private:
  [[nodiscard]] std::size_t Lookup(std::string_view key, std::uint64_t hash) const {
    return index_.Find(
        hash, [&](std::size_t at) { return entries_[at].hash == hash && entries_[at].key == key; });
  }
  // Drops the removed entries (unless a loop runs) and indexes the live ones
  // in the index's (empty) slots.
  void Reindex() noexcept {
    if (epoch_->loops == 0 && live_ != entries_.size()) {
      std::erase_if(entries_, [](const Entry& entry) { return (entry.sequence & kGone) != 0; });
      ++epoch_->stamp;
    }
    for (std::size_t at = 0; at < entries_.size(); ++at) {
      if ((entries_[at].sequence & kGone) == 0) {
        index_.Insert(entries_[at].hash, at);
      }
    }
  }

  std::vector<Entry> entries_;
  LinearIndex index_;
  std::size_t live_ = 0;
  std::uint64_t added_ = 0;
  Counted<Epoch> epoch_;
};

}  // namespace baseline
