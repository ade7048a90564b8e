// Where the MIDI-out chip's bytes go: the MIDI stream, or one of the two
// outside software synthesizers.
#include "hwout/midi_out_stream.h"
#include "sound/chips/midiout.h"

namespace {

using MT32Open = int (*)(int rate, int, int, int, int, int);
using VermouthOpen = int (*)(int rate);
using SetParent = void (*)(void* window);

}  // namespace

// The names of a synthesizer library's four required entry points.
struct ssMIDIOUT::SynthEntries {
  const char* library;
  const char* open;
  const char* close;
  const char* write;
  const char* render;
};
const ssMIDIOUT::SynthEntries ssMIDIOUT::kMT32Sound = {"mt32sound.dll", "MT32Sound_Open", "MT32Sound_Close",
                                                           "MT32Sound_Write", "MT32Sound_Mix"};
const ssMIDIOUT::SynthEntries ssMIDIOUT::kVermouth = {"vermouth.dll", "vermouth_Open", "vermouth_Close",
                                                          "vermouth_Write", "vermouth_Get32"};

bool ssMIDIOUT::OpenStream() {
  stream_ = ssMIDIOUTStream::GetInstance();
  if (!stream_) return false;
  stream_->SetModule(module_);
  stream_->Reset(0);
  return true;
}

// Loads the library and its four entries; the open entry, or null (and
// nothing loaded) when the library or one entry is missing.
void* ssMIDIOUT::LoadSynth(const SynthEntries& e) {
  if (!synth_.library.load(library_name_.empty() ? e.library : library_name_)) return nullptr;
  void* open = synth_.library.symbol(e.open);
  synth_.close = synth_.library.function<Synth::Close>(e.close);
  synth_.write = synth_.library.function<Synth::Write>(e.write);
  synth_.render = synth_.library.symbol(e.render);
  if (!open || !synth_.close || !synth_.write || !synth_.render) {
    UnloadSynth();
    return nullptr;
  }
  return open;
}

void ssMIDIOUT::UnloadSynth() {
  synth_.close = nullptr;
  synth_.write = nullptr;
  synth_.render = nullptr;
  synth_.library.free();
}

bool ssMIDIOUT::OpenMT32Emu(int rate) {
  const auto open = reinterpret_cast<MT32Open>(LoadSynth(kMT32Sound));
  if (!open) return false;
  if (open(rate, 1, 1, 0, 0, 0) != 0) {
    UnloadSynth();
    return false;
  }
  return true;
}

bool ssMIDIOUT::OpenVermouth(int rate) {
  const auto open = reinterpret_cast<VermouthOpen>(LoadSynth(kVermouth));
  if (!open) return false;
  // The library may show its own window over the player's; there is no
  // main-window handle to give, so it gets none.
  if (const auto set_parent = synth_.library.function<SetParent>("vermouth_SetParent")) set_parent(nullptr);
  if (open(rate) != 0) {
    UnloadSynth();
    return false;
  }
  return true;
}

void ssMIDIOUT::Output(uint8_t b) {
  if (mode_ == kModeStream) {
    if (stream_) stream_->Write(b);
  } else if (synth_.write) {
    synth_.write(b);
  }
}

void ssMIDIOUT::CloseOutput() {
  if (mode_ == kModeStream) {
    if (stream_) stream_->Reset(0);
    stream_ = nullptr;
    return;
  }
  if (synth_.library.loaded()) {
    if (synth_.close) synth_.close();
    UnloadSynth();
  }
}
