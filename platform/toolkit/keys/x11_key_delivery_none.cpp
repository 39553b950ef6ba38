// SPDX-License-Identifier: MIT
// Where there is no X server to talk to (Windows, macOS): nothing to correct.
#include "platform/toolkit/keys/x11_key_delivery.h"

namespace platform {

class X11KeyDelivery::Handler {};

void X11KeyDelivery::PrepareEnvironment() {}
X11KeyDelivery::X11KeyDelivery() = default;
X11KeyDelivery::~X11KeyDelivery() = default;

}  // namespace platform
