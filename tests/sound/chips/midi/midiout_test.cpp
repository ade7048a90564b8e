// ssMIDIOUT: in mode 0 against the real MIDI stream (what reaches the port,
// and what the channel view shows), and in modes 1 and 2 against the fake
// synthesizer libraries.
#include <gtest/gtest.h>

#include <string>

#include "platform/library.h"
#include "sound/chips/midiout.h"
#include "tests/sound/chips/midi/midi_fixture.h"
#include "tests/sound/chips/pcm_render.h"

namespace {

using miditest::Bytes;
using miditest::Messages;

class MidiOut : public miditest::StreamFixture {
 protected:
  // Feeds the chip byte by byte, so a message may be split over several calls.
  static void Write(ssMIDIOUT& chip, const Bytes& bytes) {
    for (uint8_t b : bytes) chip.WriteByte(b);
  }
};

// The 32 messages of a reset: for each channel, reset all controllers (121) and then all notes off
// (123). The comparison is exact, so this interleaved order matters.
Messages ControllerReset() {
  Messages m;
  for (uint8_t n = 0; n < 16; ++n) {
    m.push_back({uint8_t(0xB0 + n), 121, 0});
    m.push_back({uint8_t(0xB0 + n), 123, 0});
  }
  return m;
}

TEST_F(MidiOut, InitResetsTheStreamForTheModuleAndDestructionResetsItAgain) {
  {
    ssMIDIOUT chip(ssMIDIOUT::kModeStream, ssMIDIOUTStream::kMT32);
    ASSERT_TRUE(chip.Init(44100));
    EXPECT_EQ(stream.GetModule(), ssMIDIOUTStream::kMT32);
    // For 100 bytes this is 25 + 32 = 57.
    EXPECT_EQ(stream.ExclusivePause(100), 100 / 4 + 32);  // the MT-32's pacing
    EXPECT_EQ(Flush(), ControllerReset());
  }
  // The chip is gone here, so these messages come from its destructor.
  EXPECT_EQ(Flush(), ControllerReset());
}

TEST_F(MidiOut, ChannelRecordsAndBaseOperations) {
  ssMIDIOUT chip(ssMIDIOUT::kModeStream, ssMIDIOUTStream::kSC88Pro);
  ASSERT_TRUE(chip.Init(44100));
  EXPECT_EQ(chip.GetChannelCount(), 16);
  EXPECT_EQ(chip.GetOutputCount(), 1);
  EXPECT_EQ(chip.GetOutputFormat(0), SS_OUTPUT_STEREO16);
  EXPECT_STREQ(chip.GetChannelInfo(0)->name, "SC-88Pro #0");
  EXPECT_STREQ(chip.GetChannelInfo(15)->name, "SC-88Pro #15");
  EXPECT_EQ(chip.GetChannelInfo(16), nullptr);
  const ssChannelInfo& ch = *chip.GetChannelInfo(4);
  EXPECT_EQ(ch.note, 57);
  EXPECT_EQ(ch.levels[0], 127);
  EXPECT_EQ(ch.levels[1], 127);
  EXPECT_EQ(ch.levels[2], 0);
  // 10 is the centre, the same value that pan controller 64 gives.
  EXPECT_EQ(ch.pan, 10);
  EXPECT_EQ(ch.flags, 0x8088u);
  EXPECT_EQ(ch.decay, 1);

  // In stream mode the chip still offers an output, but it renders silence.
  const auto frames = pcmtest::RenderStereo<int16_t>(chip, 64);
  EXPECT_TRUE(pcmtest::AllZero(frames.left));
  EXPECT_TRUE(pcmtest::AllZero(frames.right));

  Write(chip, {0xC1, 0x22});
  uint8_t image[4] = {};
  // The image begins with the first byte written here; the reset sent by Init left nothing in it.
  EXPECT_EQ(chip.DumpRegisters(image, 4, 0), 4);
  EXPECT_EQ(image[0], 0xC1);
  EXPECT_EQ(image[1], 0x22);
  EXPECT_EQ(chip.DumpRegisters(image, 4, 512), 0);
}

TEST_F(MidiOut, LabelsFollowTheModuleTypeAndTheMode) {
  const struct {
    int mode, module;
    const char* label;
  } cases[] = {
      {0, 1, "MT-32"}, {0, 2, "CM-64"}, {0, 3, "SC-55"},     {0, 4, "GM"},        {0, 5, "GS"},
      {0, 6, "M1"},    {0, 7, "SC-88"}, {0, 8, "SC-88Pro"}, {0, 0, "MIDI"},      {0, 9, "MIDI"},
      {1, 5, "MT-32 EMU"}, {2, 1, "Vermouth"},
  };
  // The module number matters in mode 0 alone, where 0 and 9 fall back to "MIDI"; modes 1 and 2
  // name the synthesizer whatever the module.
  for (const auto& c : cases) EXPECT_STREQ(ssMIDIOUT::Label(c.mode, c.module), c.label) << c.mode << "/" << c.module;
}

TEST_F(MidiOut, RunningStatusShowsTwoNoteOnsAndReachesThePort) {
  ssMIDIOUT chip(ssMIDIOUT::kModeStream, ssMIDIOUTStream::kGS);
  ASSERT_TRUE(chip.Init(44100));
  // Discards the reset messages of Init so that the next Flush returns just this test's own.
  Flush();
  Write(chip, {0x90, 0x3C, 0x64});
  ssChannelInfo& ch = *chip.GetChannelInfo(0);
  EXPECT_EQ(ch.status, 255);
  EXPECT_EQ(ch.note, 0x3C);
  ch.status = 0;  // the view took the event
  // Two data bytes without a status byte complete another note-on under the running status 0x90.
  Write(chip, {0x40, 0x64});
  EXPECT_EQ(ch.status, 255);
  EXPECT_EQ(ch.note, 0x40);
  // The port gets the second note with its status byte written out.
  EXPECT_EQ(Flush(), (Messages{{0x90, 0x3C, 0x64}, {0x90, 0x40, 0x64}}));

  Write(chip, {0x90, 0x40, 0x00});  // velocity 0: key off, the event bit stays
  EXPECT_EQ(ch.status, 0x80);
  Write(chip, {0xB0, 123, 0});
  // All notes off clears the whole status, including the event bit that a plain key off leaves.
  EXPECT_EQ(ch.status, 0);
}

TEST_F(MidiOut, NoteOnToAMutedChannelGoesOutAsNoteOff) {
  ssMIDIOUT chip(ssMIDIOUT::kModeStream, ssMIDIOUTStream::kGS);
  ASSERT_TRUE(chip.Init(44100));
  Flush();
  chip.SetMuteMask(1u << 3);
  EXPECT_EQ(Flush(), (Messages{{0xB3, 120, 0}}));  // all sound off on channel 3
  Write(chip, {0x93, 0x3C, 0x64});
  // The parser keeps the status as written, 0x93, although the port gets 0x83. Note and velocity
  // pass unchanged.
  EXPECT_EQ(chip.GetRunningStatus(), 0x93);
  Write(chip, {0x92, 0x30, 0x40});  // an unmuted channel is left alone
  EXPECT_EQ(Flush(), (Messages{{0x83, 0x3C, 0x64}, {0x92, 0x30, 0x40}}));
}

TEST_F(MidiOut, MuteChangesSilenceTheChannelOnlyWhileNoMessageIsOpen) {
  const struct {
    int module;
    uint8_t controller;
  } cases[] = {{ssMIDIOUTStream::kMT32, 123}, {ssMIDIOUTStream::kCM64, 123}, {ssMIDIOUTStream::kGS, 120},
               {ssMIDIOUTStream::kSC55, 120}};
  // MT-32 and CM-64 are silenced with all notes off (123), the GS modules with all sound off
  // (120).
  for (const auto& c : cases) {
    SCOPED_TRACE(c.module);
    ssMIDIOUT chip(ssMIDIOUT::kModeStream, c.module);
    ASSERT_TRUE(chip.Init(44100));
    Flush();
    chip.SetMuteMask(0x5);  // channels 0 and 2 muted
    EXPECT_EQ(Flush(), (Messages{{0xB0, c.controller, 0}, {0xB2, c.controller, 0}}));
    // From 0x5 to 0x1 only bit 2 changes, so only channel 2 gets a message, on unmuting just as on
    // muting.
    chip.SetMuteMask(0x1);  // channel 2 back
    EXPECT_EQ(Flush(), (Messages{{0xB2, c.controller, 0}}));
    EXPECT_EQ(chip.GetMuteMask(), 0x1u);

    chip.WriteByte(0x91);  // a message in progress: nothing is inserted
    chip.SetMuteMask(0x3);
    EXPECT_EQ(chip.GetMuteMask(), 0x3u);
    Write(chip, {0x3C, 0x64});
    // The note-on keeps its status 0x91 although channel 1 is muted when the data arrives: the
    // status byte was written before the mask changed.
    EXPECT_EQ(Flush(), (Messages{{0x91, 0x3C, 0x64}}));
  }
}

TEST_F(MidiOut, PanAndVolumeControllers) {
  const struct {
    int module;
    uint8_t value;
    uint8_t pan;
  } cases[] = {
      {ssMIDIOUTStream::kGS, 64, 10},   {ssMIDIOUTStream::kMT32, 64, 10}, {ssMIDIOUTStream::kGS, 0, 1},
      {ssMIDIOUTStream::kMT32, 0, 19},  {ssMIDIOUTStream::kCM64, 0, 19},  {ssMIDIOUTStream::kGS, 127, 19},
      {ssMIDIOUTStream::kMT32, 127, 1},
  };
  // The view runs from 1 to 19. MT-32 and CM-64 pan the other way round, so 0 gives 19 there and 1
  // on GS, while 64 is 10 on both.
  for (const auto& c : cases) {
    ssMIDIOUT chip(ssMIDIOUT::kModeStream, c.module);
    ASSERT_TRUE(chip.Init(44100));
    Write(chip, {0xB5, 10, c.value});
    EXPECT_EQ(chip.GetChannelInfo(5)->pan, c.pan) << c.module << " pan " << int(c.value);
  }
  ssMIDIOUT chip(ssMIDIOUT::kModeStream, ssMIDIOUTStream::kGS);
  ASSERT_TRUE(chip.Init(44100));
  // Controller 7 sets the left and right level together.
  Write(chip, {0xB7, 7, 90});
  EXPECT_EQ(chip.GetChannelInfo(7)->levels[0], 90);
  EXPECT_EQ(chip.GetChannelInfo(7)->levels[1], 90);
}

TEST_F(MidiOut, LongExclusiveWrapsTheBufferAndStillEndsAtF7) {
  ssMIDIOUT chip(ssMIDIOUT::kModeStream, ssMIDIOUTStream::kGS);
  ASSERT_TRUE(chip.Init(44100));
  Flush();
  Bytes sysex = {0xF0};
  while (sysex.size() < 600) sysex.push_back(uint8_t(sysex.size() & 0x7F));
  // F0 and the filler take indexes 0 to 599, so F7 is byte 600 and falls at 600 - 512 = 88 in the
  // 512-byte image. The filler is masked to 7 bits, so none of it can be taken for a status byte.
  sysex.push_back(0xF7);
  Write(chip, sysex);
  EXPECT_EQ(chip.GetParserState(), ssMIDIOUT::kIdle);
  uint8_t image[512];
  ASSERT_EQ(chip.DumpRegisters(image, 512, 0), 512);
  EXPECT_EQ(image[600 - 512], 0xF7);  // byte 600 landed after the wrap
  EXPECT_EQ(image[1], sysex[513]);
  EXPECT_EQ(Flush(), (Messages{sysex}));  // the stream takes it whole

  // A normal message must still be understood after the wrap.
  Write(chip, {0x94, 0x50, 0x20});
  EXPECT_EQ(chip.GetChannelInfo(4)->status, 255);
}

TEST_F(MidiOut, SystemCommonMessagesReturnTheParserToIdle) {
  const struct {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"quarter frame", {0xF1, 0x12}},
      {"song select", {0xF3, 0x05}},
      {"song position", {0xF2, 0x10, 0x20}},
      {"tune request", {0xF6}},
  };
  // The messages carry one, one, two and no data bytes; after the last of them the parser must be
  // idle without waiting for more.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    ssMIDIOUT chip(ssMIDIOUT::kModeStream, ssMIDIOUTStream::kGS);
    ASSERT_TRUE(chip.Init(44100));
    Write(chip, {0x96, 0x30});  // left open: the system message starts anew
    Write(chip, c.bytes);
    EXPECT_EQ(chip.GetParserState(), ssMIDIOUT::kIdle);
    // A complete note-on proves that the parser did not swallow a byte of the next message.
    Write(chip, {0x91, 0x45, 0x7F});
    EXPECT_EQ(chip.GetChannelInfo(1)->status, 255);
    EXPECT_EQ(chip.GetChannelInfo(1)->note, 0x45);
  }
}

TEST_F(MidiOut, InitFailsForAnUnknownMode) {
  ssMIDIOUT chip(3, ssMIDIOUTStream::kGS);
  EXPECT_FALSE(chip.Init(44100));
}

// ---- the software synthesizers ------------------------------------------------------

// The fake's own log, read through a second handle on the same library.
class FakeSynth {
 public:
  explicit FakeSynth(const char* path) : library_(path) {
    log_ = library_.function<const char* (*)()>("FakeSynth_Log");
    // The log is shared by all users of the library in this process, so calls left by earlier
    // tests are dropped first.
    library_.function<void (*)()>("FakeSynth_Clear")();
    SetOpenResult(0);
  }
  // The open result outlives this object while the library stays loaded; a refusal must not carry
  // over to a later test.
  ~FakeSynth() { SetOpenResult(0); }
  std::string Log() const { return log_(); }
  void SetOpenResult(int r) { library_.function<void (*)(int)>("FakeSynth_SetOpenResult")(r); }

 private:
  // Holding this handle keeps the library, and with it the log, loaded after the chip has closed
  // its own. log_ points into the library and is valid only as long as this member.
  plat::Library library_;
  const char* (*log_)() = nullptr;
};

TEST_F(MidiOut, Mt32EmuGetsTheCallsInOrderAndRenders16BitFrames) {
  FakeSynth fake(FAKE_MT32_PATH);
  {
    ssMIDIOUT chip(ssMIDIOUT::kModeMT32Emu, ssMIDIOUTStream::kGS);
    // The name has to be set before Init, which loads the library.
    chip.SetLibraryName(FAKE_MT32_PATH);
    ASSERT_TRUE(chip.Init(44100));
    EXPECT_EQ(chip.GetOutputFormat(0), SS_OUTPUT_STEREO16);
    EXPECT_STREQ(chip.GetChannelInfo(2)->name, "MT-32 EMU #2");
    // An unfinished message is enough here: each byte goes to the library as it comes, 0x90 as 144
    // and 0x3C as 60.
    Write(chip, {0x90, 0x3C});
    const auto frames = pcmtest::RenderStereo<int16_t>(chip, 3);
    EXPECT_EQ(frames.left, (std::vector<int32_t>{100, 200, 300}));
    EXPECT_EQ(frames.right, (std::vector<int32_t>{-100, -200, -300}));
  }
  // Read after the inner scope so that the Close of the destructor is included.
  EXPECT_EQ(fake.Log(), "Open(44100,1,1,0,0,0)\nWrite(144)\nWrite(60)\nMix(3)\nClose()\n");
  EXPECT_EQ(Flush(), Messages{});  // nothing went to the MIDI stream
}

TEST_F(MidiOut, VermouthGetsTheCallsInOrderAndRenders32BitFrames) {
  FakeSynth fake(FAKE_VERMOUTH_PATH);
  {
    ssMIDIOUT chip(ssMIDIOUT::kModeVermouth, ssMIDIOUTStream::kMT32);
    chip.SetLibraryName(FAKE_VERMOUTH_PATH);
    ASSERT_TRUE(chip.Init(44100));
    EXPECT_EQ(chip.GetOutputFormat(0), SS_OUTPUT_STEREO32);
    EXPECT_STREQ(chip.GetChannelInfo(0)->name, "Vermouth #0");
    // Mask 0x2 mutes channel 1, which gives the bytes 0xB1, 123 and 0, logged as 177, 123 and 0.
    chip.SetMuteMask(0x2);  // MT-32 module: all notes off, through the library
    const auto frames = pcmtest::RenderStereo<int32_t>(chip, 2);
    EXPECT_EQ(frames.left, (std::vector<int32_t>{0x10000, 0x20000}));
    EXPECT_EQ(frames.right, (std::vector<int32_t>{-0x10000, -0x20000}));
  }
  // SetParent comes before Open; the 0 stands for a null window.
  EXPECT_EQ(fake.Log(), "SetParent(0)\nOpen(44100)\nWrite(177)\nWrite(123)\nWrite(0)\nGet32(2)\nClose()\n");
}

TEST_F(MidiOut, InitFailsWhenTheSynthesizerIsMissingIncompleteOrRefuses) {
  const struct {
    const char* what;
    int mode;
    const char* library;
    int open_result;
    const char* log;
  } cases[] = {
      {"mt32: no library", 1, "/nonexistent/mt32sound.dll", 0, ""},
      {"mt32: no write entry", 1, FAKE_MT32_PARTIAL_PATH, 0, ""},
      {"mt32: open refused", 1, FAKE_MT32_PATH, 1, "Open(44100,1,1,0,0,0)\n"},
      {"vermouth: no library", 2, "/nonexistent/vermouth.dll", 0, ""},
      {"vermouth: no write entry", 2, FAKE_VERMOUTH_PARTIAL_PATH, 0, ""},
      {"vermouth: open refused", 2, FAKE_VERMOUTH_PATH, -1, "SetParent(0)\nOpen(44100)\n"},
  };
  // A library without its write entry is turned down before Open, hence the empty log. An open
  // result of 0 is success for both synthesizers; 1 and -1 are the refusals tried here.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The fake is created only for a library that can be loaded, because its constructor calls
    // into the library at once.
    const bool exists = std::string(c.library).rfind("/nonexistent", 0) != 0;
    std::unique_ptr<FakeSynth> fake;
    if (exists) {
      fake = std::make_unique<FakeSynth>(c.library);
      // Must follow the construction, which sets the result back to 0.
      fake->SetOpenResult(c.open_result);
    }
    {
      ssMIDIOUT chip(c.mode, ssMIDIOUTStream::kGS);
      chip.SetLibraryName(c.library);
      EXPECT_FALSE(chip.Init(44100));
      chip.WriteByte(0x90);  // no output: nothing is called
      // The sample width follows the mode even after a failed Init: 16 bits for mode 1, 32 bits
      // for mode 2.
      const auto frames = c.mode == 1 ? pcmtest::RenderStereo<int16_t>(chip, 4) : pcmtest::RenderStereo<int32_t>(chip, 4);
      EXPECT_TRUE(pcmtest::AllZero(frames.left));
    }
    if (fake) {
      EXPECT_EQ(fake->Log(), c.log);  // and no close after a failed open
    }
  }
}

}  // namespace
