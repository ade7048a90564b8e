// The system clipboard, as text.
#pragma once

#include <string>

namespace plat {

// Replaces the clipboard's content with text. False when the clipboard
// cannot be opened (no video subsystem, or the system refuses).
bool clipboard_set_text(const std::string& text);
// The clipboard's text; empty when it holds none or cannot be read.
std::string clipboard_get_text();

}  // namespace plat
