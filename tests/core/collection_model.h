// SPDX-License-Identifier: MIT
#pragma once

// Checks platform::Collection against a deliberately simple reference model:
// a vector of (key, element, sequence number) in the order of adding, searched
// linearly. Each Step applies one operation to both and says how they first
// disagree, if they do. Shared by the random model test and the fuzz target.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/collection.h"
#include "platform/core/ref.h"
#include "platform/core/runtime_error.h"

namespace collection_model {

struct Thing : platform::RefCounted {
  explicit Thing(std::string thing_key) : key(std::move(thing_key)) {}
  std::string key;
};

class Checker {
 public:
  // Applies the operation that `choice` selects, with `value` choosing its
  // key or its enumerator. Returns "" while the two agree.
  std::string Step(std::uint8_t choice, std::uint16_t value) {
    ++operations_;
    switch (choice % 15) {
      case 0:
      case 1:
        return Add(KeyFor(value));
      case 2:
        return Remove(KeyFor(value));
      case 3:
        return Item(KeyFor(value));
      case 4:
        return Compare("count or enumeration");
      case 5:
        return StartEnumeration();
      case 6:
      case 7:
        return StepEnumeration(value);
      case 8:
        if (!enumerations_.empty()) {
          enumerations_.erase(enumerations_.begin() +
                              static_cast<std::ptrdiff_t>(value % enumerations_.size()));
        }
        return {};
      case 9:
        return AddMany(value % 64 + 1);
      case 10:
        return RemoveEveryOther();
      case 11:
        return Remove(model_.empty() ? KeyFor(value) : model_[value % model_.size()].key);
      case 13:
        return StartLoop();
      case 14:
        return StepLoop(value);
      default:
        // Rarely the end of the collection (a new one takes its place), so
        // that most runs grow and compact; otherwise a copy of an enumerator.
        return value % 16 == 0 ? EndCollection(value) : CopyEnumeration(value);
    }
  }

  // Compares the whole state: the count, and an enumeration element by
  // element (the same objects, in the same order).
  std::string Compare(const char* after) const {
    if (real_->Count() != static_cast<std::int32_t>(model_.size())) {
      return std::string("count differs after ") + after;
    }
    std::size_t at = 0;
    for (const auto& element : *real_) {
      if (at >= model_.size() || !(model_[at].item == element)) {
        return std::string("enumeration differs at ") + std::to_string(at) + " after " + after;
      }
      ++at;
    }
    return at == model_.size() ? std::string()
                               : std::string("enumeration ends early after ") + after;
  }

  [[nodiscard]] std::uint64_t Operations() const noexcept { return operations_; }

 private:
  struct Entry {
    std::string key;
    platform::Ref<Thing> item;
    std::uint64_t sequence;
  };
  struct Enumeration {
    platform::Collection<Thing>::Enumerator real;
    std::uint64_t next_sequence;  // the model's place: the first not yet passed
    bool ended = false;           // its collection is gone: it yields nothing
  };
  // A range-for's iterator, kept open across operations: the element in
  // hand, which it took no count of, must stay alive whatever happens.
  struct Loop {
    platform::Collection<Thing>::Iterator real;
    std::string key;              // of the element in hand
    std::uint64_t next_sequence;  // the model's place: the first not yet passed
    bool ended = false;
  };

  // A small key space, so that keys are often in use and often absent, with
  // keys that differ only by a blank, a zero or a NUL.
  static std::string KeyFor(std::uint16_t value) {
    std::string number = std::to_string(value % 97);
    switch (value / 97 % 4) {
      case 0:
        return " " + number;
      case 1:
        return number;
      case 2:
        return " 0" + number;
      default:
        return std::string("k\0", 2) + number;
    }
  }

  [[nodiscard]] std::vector<Entry>::const_iterator Find(const std::string& key) const {
    return std::find_if(model_.begin(), model_.end(),
                        [&](const Entry& entry) { return entry.key == key; });
  }

  // Runs a call that the model says must fail; it must raise RuntimeError and
  // change nothing.
  template <class Call>
  std::string ExpectFailure(const char* what, Call call) {
    try {
      call();
    } catch (const platform::RuntimeError&) {
      return Compare(what);
    }
    return std::string(what) + " did not fail";
  }

  std::string Add(const std::string& key) {
    auto item = platform::MakeRef<Thing>(key);
    if (Find(key) != model_.end()) {
      return ExpectFailure("adding under a key in use", [&] { real_->Add(item, key); });
    }
    real_->Add(item, key);
    model_.push_back({key, std::move(item), next_sequence_++});
    return {};
  }

  std::string AddMany(int count) {
    for (int i = 0; i < count; ++i) {
      std::string failure = Add("bulk " + std::to_string(next_sequence_));
      if (!failure.empty()) {
        return failure;
      }
    }
    return Compare("adding many");
  }

  std::string Remove(const std::string& key) {
    const auto found = Find(key);
    if (found == model_.end()) {
      return ExpectFailure("removing an absent key", [&] { real_->Remove(key); });
    }
    real_->Remove(key);
    model_.erase(found);
    return {};
  }

  std::string RemoveEveryOther() {
    std::vector<std::string> keys;
    for (std::size_t i = 0; i < model_.size(); i += 2) {
      keys.push_back(model_[i].key);
    }
    for (const auto& key : keys) {
      std::string failure = Remove(key);
      if (!failure.empty()) {
        return failure;
      }
    }
    return Compare("removing every other");
  }

  std::string Item(const std::string& key) {
    const auto found = Find(key);
    if (found == model_.end()) {
      return ExpectFailure("looking up an absent key", [&] { (void)real_->Item(key); });
    }
    return real_->Item(key) == found->item ? std::string() : "look-up gives another element";
  }

  std::string StartEnumeration() {
    if (enumerations_.size() == 4) {
      enumerations_.erase(enumerations_.begin());
    }
    enumerations_.push_back({real_->NewEnum(), 0});
    return {};
  }

  // The model's next element for a place, or model_.end().
  [[nodiscard]] std::vector<Entry>::const_iterator NextFrom(std::uint64_t next_sequence) const {
    return std::find_if(model_.begin(), model_.end(),
                        [&](const Entry& entry) { return entry.sequence >= next_sequence; });
  }

  std::string StartLoop() {
    if (loops_.size() == 2) {
      loops_.erase(loops_.begin());
    }
    auto real = real_->begin();
    const auto expected = NextFrom(0);
    if (expected == model_.end()) {
      return real == real_->end() ? std::string() : "a loop over nothing yields";
    }
    if (!(expected->item == *real)) {
      return "a loop starts at another element";
    }
    loops_.push_back({real, expected->key, expected->sequence + 1});
    return {};
  }

  std::string StepLoop(std::uint16_t value) {
    if (loops_.empty()) {
      return {};
    }
    const std::size_t at = value % loops_.size();
    Loop& loop = loops_[at];
    if ((*loop.real)->key != loop.key) {
      return "a loop's element in hand changed or died";
    }
    ++loop.real;
    const auto expected = loop.ended ? model_.end() : NextFrom(loop.next_sequence);
    if (expected == model_.end()) {
      const bool done = loop.real == real_->end();
      loops_.erase(loops_.begin() + static_cast<std::ptrdiff_t>(at));
      return done ? std::string() : "a loop yields past the end";
    }
    if (!(expected->item == *loop.real)) {
      return "a loop yields another element";
    }
    loop.key = expected->key;
    loop.next_sequence = expected->sequence + 1;
    return {};
  }

  std::string CopyEnumeration(std::uint16_t value) {
    if (enumerations_.empty()) {
      return {};
    }
    if (enumerations_.size() == 4) {
      enumerations_.erase(enumerations_.begin());
    }
    const Enumeration copy = enumerations_[value % enumerations_.size()];
    enumerations_.push_back(copy);
    return {};
  }

  // Ends the collection while its enumerators live on, and holds on to one
  // element obtained from it: that element must outlive the collection, and
  // the enumerators yield nothing from then on.
  std::string EndCollection(std::uint16_t value) {
    platform::Ref<Thing> held;
    std::string held_key;
    if (!model_.empty()) {
      held_key = model_[value % model_.size()].key;
      held = real_->Item(held_key);
    }
    model_.clear();
    real_ = std::make_unique<platform::Collection<Thing>>();
    for (Enumeration& enumeration : enumerations_) {
      enumeration.ended = true;
    }
    for (Loop& loop : loops_) {
      loop.ended = true;
    }
    if (held && held->key != held_key) {
      return "an element obtained dies with its collection";
    }
    return {};
  }

  std::string StepEnumeration(std::uint16_t value) {
    if (enumerations_.empty()) {
      return {};
    }
    Enumeration& enumeration = enumerations_[value % enumerations_.size()];
    if (enumeration.ended) {
      return enumeration.real.Next() == nullptr
                 ? std::string()
                 : "an enumeration yields after its collection's end";
    }
    const auto expected = std::find_if(model_.begin(), model_.end(), [&](const Entry& entry) {
      return entry.sequence >= enumeration.next_sequence;
    });
    const platform::Ref<Thing> got = enumeration.real.Next();
    if (expected == model_.end()) {
      return got == nullptr ? std::string() : "an enumeration yields past the end";
    }
    if (got != expected->item) {
      return "an enumeration yields another element";
    }
    enumeration.next_sequence = expected->sequence + 1;
    return {};
  }

  std::unique_ptr<platform::Collection<Thing>> real_ =
      std::make_unique<platform::Collection<Thing>>();
  std::vector<Entry> model_;
  std::vector<Enumeration> enumerations_;
  std::vector<Loop> loops_;
  std::uint64_t next_sequence_ = 0;
  std::uint64_t operations_ = 0;
};

}  // namespace collection_model
