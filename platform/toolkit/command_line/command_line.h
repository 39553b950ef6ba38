// SPDX-License-Identifier: MIT
#pragma once

#include <optional>

#include "platform/toolkit/command_line/program_info.h"

namespace platform {

// Reads the program's own command line. Returns the exit status when the
// program ends here: after --help or --version (0), or after a one-line
// error and a line pointing at --help on standard error for anything else
// given (1). The texts are the toolkit's, in the user's language where it has
// them. Needs no display; called before any application object exists, it
// makes one of the core only for as long as it parses.
[[nodiscard]] std::optional<int> HandleCommandLine(const ProgramInfo& program, int argc,
                                                   char** argv);

}  // namespace platform
