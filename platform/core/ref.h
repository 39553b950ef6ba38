// SPDX-License-Identifier: MIT
#pragma once

// platform::Ref<T>: a counted reference to an object whose count lives in the
// object itself (T derives from platform::RefCounted). The count is a plain
// integer, not an atomic one: the objects so shared (the program's pets) live
// on one thread, and a locked instruction for every reference taken and
// dropped is what std::shared_ptr costs as soon as a second thread runs.
//
// - MakeRef<T>(args...) makes an object and its first reference, in one
//   allocation; the last reference dropped deletes it.
// - Ref<T>(pointer) takes a new reference to an object that MakeRef made and
//   that is still alive (a pointer a collection lent out, say).
// - No weak references; UseCount says how many references an object has.

#include <cstddef>
#include <utility>

namespace platform {

template <class T>
class Ref;

// The base of every object shared by Ref: its reference count.
// NOLINTNEXTLINE(cppcoreguidelines-special-member-functions)
class RefCounted {
 protected:
  RefCounted() noexcept = default;
  // A copy of an object is another object, with no references yet.
  RefCounted(const RefCounted& /*other*/) noexcept {}
  RefCounted& operator=(const RefCounted& /*other*/) noexcept { return *this; }
  // A move is the copy above: the count stays with its object.
  ~RefCounted() = default;

 private:
  template <class T>
  friend class Ref;
  mutable std::size_t references_ = 0;
};

template <class T>
class Ref final {
 public:
  constexpr Ref() noexcept = default;
  // NOLINTNEXTLINE(google-explicit-constructor): an empty reference, as nullptr reads
  constexpr Ref(std::nullptr_t /*empty*/) noexcept {}
  explicit Ref(T* object) noexcept : object_(object) {
    if (object_ != nullptr) {
      ++Count();
    }
  }
  Ref(const Ref& other) noexcept : Ref(other.object_) {}
  Ref(Ref&& other) noexcept : object_(std::exchange(other.object_, nullptr)) {}
  Ref& operator=(const Ref& other) noexcept {
    if (this != &other) {
      Ref(other).swap(*this);
    }
    return *this;
  }
  Ref& operator=(Ref&& other) noexcept {
    Ref(std::move(other)).swap(*this);
    return *this;
  }
  ~Ref() { reset(); }

  void reset() noexcept {
    if (object_ != nullptr && --Count() == 0) {
      Destroy(object_);
    }
    object_ = nullptr;
  }
  void swap(Ref& other) noexcept { std::swap(object_, other.object_); }

  [[nodiscard]] T* get() const noexcept { return object_; }
  [[nodiscard]] T& operator*() const noexcept { return *object_; }
  [[nodiscard]] T* operator->() const noexcept { return object_; }
  [[nodiscard]] explicit operator bool() const noexcept { return object_ != nullptr; }
  [[nodiscard]] std::size_t UseCount() const noexcept { return object_ != nullptr ? Count() : 0; }

  [[nodiscard]] friend bool operator==(const Ref& a, const Ref& b) noexcept {
    return a.object_ == b.object_;
  }
  [[nodiscard]] friend bool operator==(const Ref& a, const T* b) noexcept { return a.object_ == b; }
  [[nodiscard]] friend bool operator==(const Ref& a, std::nullptr_t /*empty*/) noexcept {
    return a.object_ == nullptr;
  }

 private:
  // Out of line: where two references to one object end in a row, GCC 12
  // would otherwise see the delete of the first and warn of a use after free
  // in the second (it cannot tell that the count was not 1; GCC 14 does not
  // warn). Only the last release pays for the call, and it is the cheaper
  // way: inline (a delete through std::launder, which GCC 12 does not
  // follow, keeps it quiet), a removal from a collection of 1,000 ran 8
  // instructions more (400 against 392) and took 23.6 ns against 20.9, and
  // its end 4.5 instructions more a pet.
  [[gnu::noinline]] static void Destroy(T* object) noexcept { delete object; }

  [[nodiscard]] std::size_t& Count() const noexcept {
    return static_cast<const RefCounted*>(object_)->references_;
  }

  T* object_ = nullptr;
};

template <class T, class... Args>
[[nodiscard]] Ref<T> MakeRef(Args&&... args) {
  return Ref<T>(new T(std::forward<Args>(args)...));
}

}  // namespace platform
