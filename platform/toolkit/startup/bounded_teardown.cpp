// SPDX-License-Identifier: MIT
#include "platform/toolkit/startup/bounded_teardown.h"

#include <cstdlib>
#include <exception>

namespace platform::detail {

BoundedTeardown::~BoundedTeardown() {
  if (!watch_.joinable()) {
    return;
  }
  {
    const std::lock_guard lock(mutex_);
    done_ = true;
  }
  finished_.notify_one();
  watch_.join();
}

void BoundedTeardown::Arm(int status) noexcept {
  if (watch_.joinable()) {
    return;
  }
  try {
    watch_ = std::thread([this, status] {
      std::unique_lock lock(mutex_);
      if (!finished_.wait_for(lock, bound_, [this] { return done_; })) {
        // Nothing of the program's own is left to write or free: its window
        // is gone and its status known. No stream is flushed, as the thread
        // that hangs may hold one.
        std::_Exit(status);
      }
    });
  } catch (const std::exception&) {
    // No thread (memory or threads used up): unbounded, as before.
  }
}

}  // namespace platform::detail
