// SPDX-License-Identifier: MIT
#pragma once

// The designs the pet collection is measured against, each doing the same
// work as CPets: make a pet (a shared CPet) from five texts, store it under
// its code in the order of adding, look it up, enumerate, remove.

#include <algorithm>
#include <cstdint>
#include <list>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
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
    if (found == index_.end()) throw std::runtime_error("no such key");
    order_.erase(found->second);
    index_.erase(found);
  }
  template <class F>
  void ForEach(F&& f) const {
    for (const auto& [key, pet] : order_) f(*pet);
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
    if (Lookup(code, hash) >= 0) throw std::runtime_error("key in use");
    if ((entries_.size() + 1) * 3 > table_.size() * 2) Resize(std::max<std::size_t>(8, live_ * 3));
    auto pet = MakePet(std::move(name), std::move(type), std::move(breed), std::move(color), code);
    entries_.push_back({hash, std::move(code), std::move(pet)});
    ++live_;
    table_[FreeSlot(hash)] = static_cast<std::int32_t>(entries_.size() - 1);
  }
  [[nodiscard]] decltype(auto) Item(std::string_view key) const {
    const std::int64_t slot = Lookup(key, Hash{}(key));
    if (slot < 0) throw std::runtime_error("no such key");
    return Handout::Of(
        entries_[static_cast<std::size_t>(table_[static_cast<std::size_t>(slot)])].value);
  }
  void Remove(std::string_view key) {
    const std::int64_t slot = Lookup(key, Hash{}(key));
    if (slot < 0) throw std::runtime_error("no such key");
    Entry& entry = entries_[static_cast<std::size_t>(table_[static_cast<std::size_t>(slot)])];
    table_[static_cast<std::size_t>(slot)] = kDummy;
    entry.value.reset();
    std::string().swap(entry.key);
    --live_;
    if (entries_.size() > 2 * live_ + 8) Resize(std::max<std::size_t>(8, live_ * 3));
  }
  template <class F>
  void ForEach(F&& f) const {
    for (const Entry& entry : entries_) {
      if (entry.value) f(*entry.value);
    }
  }

 private:
  static constexpr std::int32_t kFree = -1;
  static constexpr std::int32_t kDummy = -2;
  struct Entry {
    std::uint64_t hash;
    std::string key;
    std::shared_ptr<CPet> value;
  };

  template <class Visit>
  std::int64_t Probe(std::uint64_t hash, Visit visit) const {
    const std::size_t mask = table_.size() - 1;
    std::uint64_t perturb = hash;
    std::size_t slot = hash & mask;
    for (;;) {
      const int verdict = visit(slot);
      if (verdict != 0) return verdict > 0 ? static_cast<std::int64_t>(slot) : -1;
      perturb >>= 5U;
      slot = (slot * 5 + perturb + 1) & mask;
    }
  }
  [[nodiscard]] std::int64_t Lookup(std::string_view key, std::uint64_t hash) const {
    if (table_.empty()) return -1;
    return Probe(hash, [&](std::size_t slot) {
      const std::int32_t at = table_[slot];
      if (at == kFree) return -1;
      if (at == kDummy) return 0;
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
    while (size < minimum) size *= 2;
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

// (c) The strongest design we know for this work: the compact dictionary
// with FNV-1a hashing, handing out plain references to the stored pets.
using FnvCompactDict = CompactDictOf<Fnv1aHash, PlainReference>;

}  // namespace baseline
