#include "startup.h"

#include <QCoreApplication>

namespace platform {

void EndProgram() noexcept { QCoreApplication::exit(0); }

}  // namespace platform
