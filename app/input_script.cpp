/*
 * Script text becomes a list of steps, which a worker thread plays back against the window. The
 * worker does the waiting itself but posts each key, shot and quit to the window's thread and
 * waits for it, which keeps the steps in order. stop_ is the shared signal that ends those waits,
 * and Stop then joins the worker. Start comes after parsing, and the window must outlive the run.
 */
#include "app/input_script.h"

#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <sstream>

#include "platform/window.h"

namespace app {

namespace {

// Longest pause of one step: a script cannot keep the player waiting for a day.
constexpr int kMaxWaitMs = 10 * 60 * 1000;
// A key and its release are followed by this pause, so that what the key
// started (a driver opening, a redraw) is under way before the next step.
constexpr int kKeyGapMs = 60;

bool parse_ms(const std::string& text, int* ms) {
  // Nine digits at most keep strtol in range even where long has 32 bits. The limit then decides:
  // 600000 passes, 600001 is refused, and *ms is left alone on failure.
  if (text.empty() || text.size() > 9) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  const long v = std::strtol(text.c_str(), nullptr, 10);
  if (v > kMaxWaitMs) return false;
  *ms = static_cast<int>(v);
  return true;
}

SDL_Event key_event(uint32_t type, int sdl_key, SDL_Keymod mod) {
  SDL_Event ev{};
  ev.type = type;
  ev.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
  ev.key.keysym.sym = sdl_key;
  ev.key.keysym.scancode = SDL_GetScancodeFromKey(sdl_key);
  ev.key.keysym.mod = mod;
  return ev;
}

}  // namespace

void press_key(plat::Window& window, int sdl_key, bool shift, bool ctrl) {
  // The screen reads Shift from the keyboard state, as it does for a real key.
  const SDL_Keymod held = SDL_GetModState();
  const SDL_Keymod mod = static_cast<SDL_Keymod>((shift ? KMOD_LSHIFT : 0) | (ctrl ? KMOD_LCTRL : 0));
  // The held modifiers are added to, not replaced, so a Shift that is really down still counts.
  if (mod) SDL_SetModState(static_cast<SDL_Keymod>(held | mod));
  window.dispatch(key_event(SDL_KEYDOWN, sdl_key, mod));
  window.dispatch(key_event(SDL_KEYUP, sdl_key, mod));
  // Put back after both events, so that the scripted modifier does not leak into later keys.
  SDL_SetModState(held);
}

std::vector<ScriptStep> parse_script(const std::string& text, std::string* errors) {
  std::vector<ScriptStep> steps;
  std::istringstream in(text);
  std::string word;
  while (in >> word) {
    ScriptStep step;
    bool ok = true;
    if (word.rfind("wait:", 0) == 0) {
      step.kind = ScriptStep::kWait;
      ok = parse_ms(word.substr(5), &step.ms);
    } else if (word.rfind("shot:", 0) == 0) {
      step.kind = ScriptStep::kShot;
      step.path = word.substr(5);
      ok = !step.path.empty();
    } else if (word == "quit") {
      step.kind = ScriptStep::kQuit;
    } else {
      std::string name = word;
      // Prefixes are peeled off in whatever order they come: "Ctrl+Shift+P" sets ctrl, then shift,
      // and leaves "P" for the key lookup.
      for (bool more = true; more;) {
        more = false;
        if (name.rfind("Shift+", 0) == 0) {
          step.shift = more = true;
          name = name.substr(6);
        } else if (name.rfind("Ctrl+", 0) == 0) {
          step.ctrl = more = true;
          name = name.substr(5);
        }
      }
      // Steps are split at blanks, so an SDL key name that contains a space cannot be written in a
      // script.
      step.sdl_key = SDL_GetKeyFromName(name.c_str());
      ok = step.sdl_key != SDLK_UNKNOWN;
    }
    if (ok)
      steps.push_back(step);
    else if (errors)
      *errors += "unknown script step: " + word + "\n";
  }
  return steps;
}

void ssInputScript::Start(plat::Window* window, std::vector<ScriptStep> steps, std::function<bool()> ready) {
  // The old run is joined before window_ and the flags change under it. Assigning to a thread that
  // is still joinable would also end the program.
  Stop();
  window_ = window;
  stop_ = false;
  finished_ = false;
  thread_ = std::thread([this, steps = std::move(steps), ready = std::move(ready)]() mutable {
    Run(std::move(steps), std::move(ready));
  });
}

void ssInputScript::Stop() {
  stop_ = true;
  // A repeated Stop, such as the destructor's, finds nothing left to join.
  if (thread_.joinable()) thread_.join();
}

void ssInputScript::Pause(int ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  // Sleeping in short slices lets Stop cut a long pause short.
  while (!stop_ && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
}

bool ssInputScript::OnWindow(std::function<void()> fn) {
  // After a stop this function returns while the posted closure may still be queued, so the flag
  // is shared rather than a local taken by reference.
  auto done = std::make_shared<std::atomic<bool>>(false);
  window_->post([fn = std::move(fn), done] {
    fn();
    *done = true;
  });
  while (!stop_ && !*done) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  return *done;
}

void ssInputScript::Run(std::vector<ScriptStep> steps, std::function<bool()> ready) {
  while (!stop_ && ready && !ready()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Whatever the reload handed to the window's thread is done before the
  // first key: a step of its own behind it.
  if (!stop_) OnWindow([] {});
  // The closures capture this copy and not the script object, which may be gone when a late one
  // runs.
  plat::Window* w = window_;
  for (const ScriptStep& step : steps) {
    if (stop_) break;
    switch (step.kind) {
      case ScriptStep::kKey:
        OnWindow([w, step] { press_key(*w, step.sdl_key, step.shift, step.ctrl); });
        Pause(kKeyGapMs);
        break;
      case ScriptStep::kWait:
        Pause(step.ms);
        break;
      case ScriptStep::kShot: {
        // Shared for the same reason as the flag in OnWindow: the closure may run after this step
        // was given up.
        auto saved = std::make_shared<bool>(false);
        OnWindow([w, saved, path = step.path] { *saved = w->save_screenshot(path); });
        if (!*saved && !stop_) std::fprintf(stderr, "screenshot not saved: %s\n", step.path.c_str());
        break;
      }
      case ScriptStep::kQuit:
        OnWindow([w] {
          SDL_Event q{};
          q.type = SDL_QUIT;
          w->dispatch(q);
        });
        // Leaves the switch but not the loop. If the window's loop has ended, a later posted step
        // waits until Stop is called.
        break;
    }
  }
  // Also set when the run was stopped early, so it means the worker is done, not that the steps
  // were all carried out.
  finished_ = true;
}

void start_env_script(ssInputScript& script, plat::Window* window, std::function<bool()> ready) {
  const char* text = std::getenv("MIRL_SCRIPT");
  // Without a script or a window nothing is started, and finished() stays false.
  if (!text || !*text || !window) return;
  std::string errors;
  std::vector<ScriptStep> steps = parse_script(text, &errors);
  if (!errors.empty()) std::fputs(errors.c_str(), stderr);
  // The steps that did parse are run even when others were reported.
  script.Start(window, std::move(steps), std::move(ready));
}

}  // namespace app
