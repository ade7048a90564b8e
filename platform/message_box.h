// Message boxes: an SDL message box on a display, and the text on standard
// error in every case (alone when there is no display: headless runs, SDL's
// offscreen or dummy video driver).
//
// A box is shown only on the window's thread: SDL's boxes are not safe on
// other threads (the X11 one takes locks the window's thread may hold). Once
// the window registers its thread, a box asked for elsewhere is queued to it
// and the asking thread waits until the box is closed (boxes are modal: the
// title reload waits for its warning). When the window's loop ends, boxes
// still queued go to standard error and their threads go on.
#pragma once

#include <functional>
#include <string>

namespace plat {

enum class MessageKind { Error, Warning, Information };

void message_box(const std::string& text, const std::string& caption,
                 MessageKind kind = MessageKind::Error);

// The same box without waiting for it to be closed: queued to the window's
// thread from other threads (logged when there is no window), shown at once
// on the window's own thread. For callers that must not stop, such as the
// sound thread.
void post_message_box(const std::string& text, const std::string& caption,
                      MessageKind kind = MessageKind::Error);

// The text with each tab made spaces up to the next stop of eight columns
// (a box draws a tab as a glyph it lacks), as a box shows it.
std::string expand_tabs(const std::string& text);

// Runs a function on the window's thread (Window::post).
using MessageBoxPoster = std::function<void(std::function<void()>)>;
// Called on the window's thread: boxes from other threads go there through
// `post`, which must be safe to call from any thread.
void set_message_box_thread(MessageBoxPoster post);
// The window's loop has ended: queued boxes are logged and their threads
// released; later boxes from other threads are logged at once.
void release_message_box_thread();
// Shows the boxes queued so far (the posted function does it; the window's
// thread may call it too).
void show_queued_message_boxes();
// What shows a box on the window's thread (SDL's box, or standard error
// without a display); tests put a recorder here. Null restores the default.
using MessageBoxPresenter = std::function<void(const std::string& text, const std::string& caption, MessageKind)>;
void set_message_box_presenter(MessageBoxPresenter presenter);

// True when no window can be shown: no display, or SDL told to use its
// offscreen or dummy video driver, or headless mode set.
bool is_headless();
void set_headless(bool headless);

// Diagnostic text for a developer (the debugger output): standard error when
// MIRL_DEBUG is set in the environment, nothing otherwise.
void debug_output(const char* text);
void debug_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace plat
