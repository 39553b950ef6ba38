// SPDX-License-Identifier: MIT
#include "platform/toolkit/keys/ibus_answers.h"

#include <QDBusConnection>
#include <QLatin1StringView>

#include <dbus/dbus.h>

namespace platform {

void LetIbusAnswersBeRead() {
  // The plugin's connections are known by their names only, the same in
  // Qt 6.4 to 6.11; the D-Bus library's own call sets the limit, which Qt's
  // interface does not offer.
  for (const QLatin1StringView name :
       {QLatin1StringView("QIBusProxy"), QLatin1StringView("QIBusProxyPortal")}) {
    const QDBusConnection connection(name);
    if (auto* raw = static_cast<DBusConnection*>(connection.internalPointer()); raw != nullptr) {
      dbus_connection_set_max_received_size(raw, 2L * DBUS_MAXIMUM_MESSAGE_LENGTH);
    }
  }
}

}  // namespace platform
