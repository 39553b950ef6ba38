// SPDX-License-Identifier: MIT
#pragma once

// Registers, once, the accessible interface of LongTextView and PromptLabel
// with the toolkit: static text whose name is the whole text, with a text
// interface (characters, words, sentences, lines as laid out, paragraphs;
// selection and caret; geometry). Called by their constructors.
void InstallLongTextAccessible();
