// SPDX-License-Identifier: MIT
#pragma once

namespace platform {

// Installs the toolkit's translations for the user's locale (Debian's
// qt6-translations-l10n) into the application object, when there are any:
// the command line's help and errors, a text box's context menu.
void InstallToolkitTranslation();

}  // namespace platform
