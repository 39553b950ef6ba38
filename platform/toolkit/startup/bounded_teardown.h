// SPDX-License-Identifier: MIT
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace platform::detail {

// Bounds the time the toolkit may take to close down once the program has
// its exit status. Armed, it ends the process with that status unless it is
// destroyed within the bound; destroyed in time, it does nothing more.
//
// For the toolkit's Wayland client, whose closing down can deadlock (seen
// with Qt 6.4; later releases keep the path, so it stays armed there): its
// event thread, told to stop just as it is woken with a read prepared for it
// by the main thread, ends without cancelling that read; the frame-callback
// thread, woken by the compositor's last replies, then waits in
// wl_display_read_events for that read for ever, and the main thread waits
// for it. Nothing outside the toolkit's private event threads can reach that
// read, so the process is ended instead of waiting.
class BoundedTeardown final {
 public:
  explicit BoundedTeardown(std::chrono::milliseconds bound) noexcept : bound_(bound) {}
  BoundedTeardown(const BoundedTeardown&) = delete;
  BoundedTeardown& operator=(const BoundedTeardown&) = delete;
  BoundedTeardown(BoundedTeardown&&) = delete;
  BoundedTeardown& operator=(BoundedTeardown&&) = delete;
  ~BoundedTeardown();

  // From now on. Once only; where no thread can be started, the teardown
  // goes unbounded, as without this object.
  void Arm(int status) noexcept;

 private:
  std::chrono::milliseconds bound_;
  std::mutex mutex_;
  std::condition_variable finished_;
  bool done_ = false;
  std::thread watch_;
};

}  // namespace platform::detail
