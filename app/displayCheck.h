#pragma once
// Whether a window can be opened at all, asked before the toolkit starts:
// without a display the toolkit fails with assertions and warnings instead of
// a word the user can act on.

#include <string>

// Why no window can be opened, one phrase; empty when a display answers.
std::string missingDisplay();
