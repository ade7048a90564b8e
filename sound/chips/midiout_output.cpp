// Where the MIDI-out chip's bytes go: the MIDI stream, or one of the two
// outside software synthesizers.
#include "hwout/midi_out_stream.h"
#include "sound/chips/midiout.h"

namespace {

using MT32Open = int (*)(int rate, int, int, int, int, int);
using VermouthOpen = int (*)(int rate);
using SetParent = void (*)(void* window);

const char* default_library(int mode) {
  return mode == ssMIDIOUT::kModeMT32Emu ? "mt32sound.dll" : "vermouth.dll";
}

}  // namespace

bool ssMIDIOUT::OpenStream() {
  stream_ = ssMIDIOUTStream::GetInstance();
  if (!stream_) return false;
  stream_->SetModule(module_);
  stream_->Reset(0);
  return true;
}

bool ssMIDIOUT::OpenMT32Emu(int rate) {
  const std::string& name = library_name_.empty() ? default_library(mode_) : library_name_;
  if (!synth_.library.load(name)) return false;
  const auto open = synth_.library.function<MT32Open>("MT32Sound_Open");
  const auto close = synth_.library.function<Synth::Close>("MT32Sound_Close");
  const auto write = synth_.library.function<Synth::Write>("MT32Sound_Write");
  const auto mix = synth_.library.function<Synth::Mix16>("MT32Sound_Mix");
  if (!open || !close || !write || !mix || open(rate, 1, 1, 0, 0, 0) != 0) {
    synth_.library.free();
    return false;
  }
  synth_.close = close;
  synth_.write = write;
  synth_.mix16 = mix;
  return true;
}

bool ssMIDIOUT::OpenVermouth(int rate) {
  const std::string& name = library_name_.empty() ? default_library(mode_) : library_name_;
  if (!synth_.library.load(name)) return false;
  const auto open = synth_.library.function<VermouthOpen>("vermouth_Open");
  const auto close = synth_.library.function<Synth::Close>("vermouth_Close");
  const auto write = synth_.library.function<Synth::Write>("vermouth_Write");
  const auto get = synth_.library.function<Synth::Mix32>("vermouth_Get32");
  if (!open || !close || !write || !get) {
    synth_.library.free();
    return false;
  }
  // The library may show its own window over the player's; there is no
  // main-window handle to give, so it gets none.
  if (const auto set_parent = synth_.library.function<SetParent>("vermouth_SetParent")) set_parent(nullptr);
  if (open(rate) != 0) {
    synth_.library.free();
    return false;
  }
  synth_.close = close;
  synth_.write = write;
  synth_.mix32 = get;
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
    synth_ = Synth{};
  }
}
