#pragma once

// Registers, once, the accessible interface of LongTextView with the
// toolkit: static text whose name is the whole text, with a text interface
// (characters, words, sentences, lines as laid out, paragraphs; selection
// and caret; geometry). Called by the view's constructor.
void InstallLongTextAccessible();
