// SPDX-License-Identifier: MIT
#pragma once

// The designs the pet collection is measured against, each doing the same
// work as CPets: make a pet (a shared CPet) from five texts, store it under
// its code in the order of adding, look it up, enumerate, remove.

#include <algorithm>
#include <cstdint>
#include <limits>
#include <list>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "pets/cpet.h"
#include "platform/core/ref.h"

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

// How a compact dictionary hashes its keys, and how it hands out a pet.
struct StdHash {
  [[nodiscard]] std::uint64_t operator()(std::string_view key) const noexcept {
    return std::hash<std::string_view>{}(key);
  }
};
// FNV-1a: cheaper than std::hash for keys as short as pet codes.
struct Fnv1aHash {
  [[nodiscard]] std::uint64_t operator()(std::string_view key) const noexcept {
    std::uint64_t hash = 14695981039346656037ULL;
    for (const char ch : key) {
      hash = (hash ^ static_cast<unsigned char>(ch)) * 1099511628211ULL;
    }
    return hash;
  }
};
// A new counted reference to the stored pet, as CPets hands out.
struct CountedReference {
  [[nodiscard]] static std::shared_ptr<CPet> Of(const std::shared_ptr<CPet>& pet) { return pet; }
};
// A plain reference to the stored pet, for which no count is kept.
struct PlainReference {
  [[nodiscard]] static const CPet& Of(const std::shared_ptr<CPet>& pet) noexcept { return *pet; }
};

// An insertion-ordered compact dictionary: a dense vector of entries in the
// order of adding and an open-addressed table of entry numbers, probed with a
// perturbed sequence; removed entries are compacted away when they pile up.
template <class Hash, class Handout>
class CompactDictOf {
 public:
  void Add(std::string name, std::string type, std::string breed, std::string color,
           std::string code) {
    const std::uint64_t hash = Hash{}(code);
    if (Lookup(code, hash) >= 0) {
      throw std::runtime_error("key in use");
    }
    if ((entries_.size() + 1) * 3 > table_.size() * 2) {
      Resize(std::max<std::size_t>(8, live_ * 3));
    }
    auto pet = MakePet(std::move(name), std::move(type), std::move(breed), std::move(color), code);
    entries_.push_back({hash, std::move(code), std::move(pet)});
    ++live_;
    table_[FreeSlot(hash)] = static_cast<std::int32_t>(entries_.size() - 1);
  }
  [[nodiscard]] decltype(auto) Item(std::string_view key) const {
    const std::int64_t slot = Lookup(key, Hash{}(key));
    if (slot < 0) {
      throw std::runtime_error("no such key");
    }
    return Handout::Of(
        entries_[static_cast<std::size_t>(table_[static_cast<std::size_t>(slot)])].value);
  }
  void Remove(std::string_view key) {
    const std::int64_t slot = Lookup(key, Hash{}(key));
    if (slot < 0) {
      throw std::runtime_error("no such key");
    }
    Entry& entry = entries_[static_cast<std::size_t>(table_[static_cast<std::size_t>(slot)])];
    table_[static_cast<std::size_t>(slot)] = kDummy;
    entry.value.reset();
    std::string().swap(entry.key);
    --live_;
    if (entries_.size() > 2 * live_ + 8) {
      Resize(std::max<std::size_t>(8, live_ * 3));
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
  static constexpr std::int32_t kFree = -1;
  static constexpr std::int32_t kDummy = -2;
  struct Entry {
    std::uint64_t hash = 0;
    std::string key;
    std::shared_ptr<CPet> value;
  };

  template <class Visit>
  [[nodiscard]] std::int64_t Probe(std::uint64_t hash, Visit visit) const {
    const std::size_t mask = table_.size() - 1;
    std::uint64_t perturb = hash;
    std::size_t slot = hash & mask;
    for (;;) {
      const int verdict = visit(slot);
      if (verdict != 0) {
        return verdict > 0 ? static_cast<std::int64_t>(slot) : -1;
      }
      perturb >>= 5U;
      slot = (slot * 5 + perturb + 1) & mask;
    }
  }
  [[nodiscard]] std::int64_t Lookup(std::string_view key, std::uint64_t hash) const {
    if (table_.empty()) {
      return -1;
    }
    return Probe(hash, [&](std::size_t slot) {
      const std::int32_t at = table_[slot];
      if (at == kFree) {
        return -1;
      }
      if (at == kDummy) {
        return 0;
      }
      const Entry& entry = entries_[static_cast<std::size_t>(at)];
      return entry.hash == hash && entry.key == key ? 1 : 0;
    });
  }
  [[nodiscard]] std::size_t FreeSlot(std::uint64_t hash) const {
    return static_cast<std::size_t>(
        Probe(hash, [&](std::size_t slot) { return table_[slot] < 0 ? 1 : 0; }));
  }
  void Resize(std::size_t minimum) {
    std::size_t size = 8;
    while (size < minimum) {
      size *= 2;
    }
    std::erase_if(entries_, [](const Entry& entry) { return !entry.value; });
    table_.assign(size, kFree);
    for (std::size_t at = 0; at < entries_.size(); ++at) {
      table_[FreeSlot(entries_[at].hash)] = static_cast<std::int32_t>(at);
    }
  }

  std::vector<Entry> entries_;
  std::vector<std::int32_t> table_;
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

// (d) The fair contender: a design that keeps the collection's whole
// contract, built the strongest way we know. The FNV-1a compact dictionary
// (hash stored in each entry) holding intrusive, non-atomic counted
// references (platform::Ref), handing out a new one from Item; an epoch
// shared with the enumerations, entries with sequence numbers so that an
// enumeration finds its place after a compaction; an enumeration step that
// hands the body a reference without taking a count, the dictionary keeping
// what is removed meanwhile (and its entries at its end) while a loop runs.
class FairDict {
  struct Entry {
    std::uint64_t sequence;  // top bit set once removed
    std::uint64_t hash;
    std::string key;
    platform::Ref<CPet> value;
  };
  static constexpr std::uint64_t kGone = std::uint64_t{1} << 63U;
  struct Epoch final : platform::RefCounted {
    std::uint64_t stamp = 0;  // changes when entries move, and at the end
    bool ended = false;
    std::size_t loops = 0;
    std::vector<Entry> orphans;
  };

 public:
  FairDict() : epoch_(platform::MakeRef<Epoch>()) {}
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
    if (Lookup(code, hash) >= 0) {
      throw std::runtime_error("key in use");
    }
    if ((entries_.size() + 1) * 3 > table_.size() * 2) {
      Resize(std::max<std::size_t>(8, (epoch_->loops > 0 ? entries_.size() : live_) * 3));
    }
    auto pet = platform::MakeRef<CPet>();
    pet->PetCode(code);
    pet->PetName(std::move(name));
    pet->AnimalType(std::move(type));
    pet->Breed(std::move(breed));
    pet->Color(std::move(color));
    const Entry* before = entries_.data();
    entries_.push_back({added_++, hash, std::move(code), std::move(pet)});
    if (entries_.data() != before) {
      ++epoch_->stamp;
    }
    ++live_;
    table_[FreeSlot(hash)] = static_cast<std::int32_t>(entries_.size() - 1);
  }
  [[nodiscard]] platform::Ref<CPet> Item(std::string_view key) const {
    const std::int64_t slot = Lookup(key, Fnv1aHash{}(key));
    if (slot < 0) {
      throw std::runtime_error("no such key");
    }
    return entries_[static_cast<std::size_t>(table_[static_cast<std::size_t>(slot)])].value;
  }
  void Remove(std::string_view key) {
    const std::int64_t slot = Lookup(key, Fnv1aHash{}(key));
    if (slot < 0) {
      throw std::runtime_error("no such key");
    }
    Entry& entry = entries_[static_cast<std::size_t>(table_[static_cast<std::size_t>(slot)])];
    table_[static_cast<std::size_t>(slot)] = kDummy;
    entry.sequence |= kGone;
    platform::Ref<CPet> released;
    if (epoch_->loops == 0) {
      released = std::move(entry.value);
    }
    std::string().swap(entry.key);
    --live_;
    if (epoch_->loops == 0 && entries_.size() > 2 * live_ + 8) {
      Resize(std::max<std::size_t>(8, live_ * 3));
    }
  }
  template <class F>
  void ForEach(F&& f) const {
    const platform::Ref<Epoch> epoch = epoch_;  // the body may end the dictionary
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
  static constexpr std::int32_t kFree = -1;
  static constexpr std::int32_t kDummy = -2;

  template <class Visit>
  [[nodiscard]] std::int64_t Probe(std::uint64_t hash, Visit visit) const {
    const std::size_t mask = table_.size() - 1;
    std::uint64_t perturb = hash;
    std::size_t slot = hash & mask;
    for (;;) {
      const int verdict = visit(slot);
      if (verdict != 0) {
        return verdict > 0 ? static_cast<std::int64_t>(slot) : -1;
      }
      perturb >>= 5U;
      slot = (slot * 5 + perturb + 1) & mask;
    }
  }
  [[nodiscard]] std::int64_t Lookup(std::string_view key, std::uint64_t hash) const {
    if (table_.empty()) {
      return -1;
    }
    return Probe(hash, [&](std::size_t slot) {
      const std::int32_t at = table_[slot];
      if (at == kFree) {
        return -1;
      }
      if (at == kDummy) {
        return 0;
      }
      const Entry& entry = entries_[static_cast<std::size_t>(at)];
      return entry.hash == hash && entry.key == key ? 1 : 0;
    });
  }
  [[nodiscard]] std::size_t FreeSlot(std::uint64_t hash) const {
    return static_cast<std::size_t>(
        Probe(hash, [&](std::size_t slot) { return table_[slot] < 0 ? 1 : 0; }));
  }
  void Resize(std::size_t minimum) {
    std::size_t size = 8;
    while (size < minimum) {
      size *= 2;
    }
    if (epoch_->loops == 0 && live_ != entries_.size()) {
      std::erase_if(entries_, [](const Entry& entry) { return (entry.sequence & kGone) != 0; });
      ++epoch_->stamp;
    }
    table_.assign(size, kFree);
    for (std::size_t at = 0; at < entries_.size(); ++at) {
      if ((entries_[at].sequence & kGone) == 0) {
        table_[FreeSlot(entries_[at].hash)] = static_cast<std::int32_t>(at);
      }
    }
  }

  std::vector<Entry> entries_;
  std::vector<std::int32_t> table_;
  std::size_t live_ = 0;
  std::uint64_t added_ = 0;
  platform::Ref<Epoch> epoch_;
};

}  // namespace baseline
