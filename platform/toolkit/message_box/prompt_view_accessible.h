// SPDX-License-Identifier: MIT
#pragma once

namespace platform {

// Registers, once, the accessible interface of PromptView with the toolkit:
// static text whose name is the whole text, with a text interface
// (characters, words, sentences, lines as laid out, paragraphs; selection
// and caret; geometry). The message box calls it; the view itself knows
// nothing of it.
void InstallPromptViewAccessible();

}  // namespace platform
