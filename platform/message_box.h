// Message boxes: an SDL message box on a display, standard error when there
// is none (headless runs, SDL's offscreen or dummy video driver).
#pragma once

#include <string>

namespace plat {

enum class MessageKind { Error, Warning, Information };

void message_box(const std::string& text, const std::string& caption,
                 MessageKind kind = MessageKind::Error);

// True when no window can be shown: no display, or SDL told to use its
// offscreen or dummy video driver, or headless mode set.
bool is_headless();
void set_headless(bool headless);

// Diagnostic text for a developer (the debugger output): standard error when
// MIRL_DEBUG is set in the environment, nothing otherwise.
void debug_output(const char* text);
void debug_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace plat
