// The MPU-98II in UART mode inside a driver of the running sound task, with
// the MIDI output chosen by the settings as the sound task reads them at
// start-up: "COM1" on a serial device that is a pseudo-terminal here. What
// the emulated program writes reaches the serial line byte for byte, after
// the controller reset the chip's start sends.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/sound_task.h"
#include "drivers/base/sound_driver.h"
#include "hwout/midi_out_stream.h"
#include "sound/chips/mpu98ii.h"
#include "tests/hwout/pseudo_terminal.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A stand-in for a PC host: its program switches the MPU to UART mode and
// sends a GS reset and a note on the first emulation step.
class UartProgramHost : public ssSoundDriver {
 public:
  UartProgramHost() : mpu_(0, 1, ssMIDIOUT::kModeStream, ssMIDIOUTStream::kGS) { initialised_ = mpu_.Init(44100); }
  bool initialised() const { return initialised_; }
  bool Open(ssIfDriverConfig*) override { return true; }
  void Update(double, double) override {
    if (played_) return;
    played_ = true;
    mpu_.Write(1, 0x3F);
    for (uint8_t b : kProgram) mpu_.Write(0, b);
  }
  void OnTimer(int) override { mpu_.OnTimer(); }
  bool Play(int) override { return true; }
  bool Stop() override { return true; }

  static constexpr uint8_t kProgram[] = {0xF0, 0x41, 0x10, 0x42, 0x12, 0x40, 0x00, 0x7F, 0x00, 0x41, 0xF7,
                                         0x90, 0x3C, 0x64, 0x40, 0x64};

 private:
  ssMPU98II mpu_;
  bool initialised_ = false;
  bool played_ = false;
};

TEST(MidiSerialPlayer, UartBytesOfTheProgramReachTheSerialPortTheSettingsChoose) {
  hwtest::PseudoTerminal line;
  ASSERT_TRUE(line.ok());

  ssSoundTask::DestroyInstance();
  ssMIDIOUTStream::SetInstance(nullptr);
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssSettings& settings = task.GetSettings();
  settings.pcidebug_dll = "/nonexistent/pcidebug.dll";
  settings.c86ctl_dll = "/nonexistent/c86ctl.dll";
  settings.scci_dll = "/nonexistent/scci.dll";
  settings.output_midi_device = settings_parse_midi_device("COM1");
  settings.output_midi_serial_device = line.slave();  // no "%d": the path itself
  ASSERT_TRUE(task.Init(nullptr));
  ASSERT_TRUE(ssMIDIOUTStream::GetInstance()->IsOpen());

  UartProgramHost* host = nullptr;
  task.ChangeDriver(
      [&]() -> ssSoundDriver* {
        host = new UartProgramHost;
        return host;
      },
      nullptr);
  ASSERT_NE(host, nullptr);
  EXPECT_TRUE(host->initialised());

  Bytes want;
  for (uint8_t n = 0; n < 16; ++n) want.insert(want.end(), {uint8_t(0xB0 + n), 121, 0, uint8_t(0xB0 + n), 123, 0});
  for (uint8_t n = 0; n < 16; ++n) want.insert(want.end(), {uint8_t(0xB0 + n), 123, 0});  // UART mode on
  want.insert(want.end(), std::begin(UartProgramHost::kProgram), std::end(UartProgramHost::kProgram) - 2);
  want.insert(want.end(), {0x90, 0x40, 0x64});  // running status written out by the stream
  const Bytes got = line.Read(want.size(), 5000);
  EXPECT_EQ(got, want);

  task.ChangeDriver(static_cast<ssSoundDriver*>(nullptr), nullptr);
  ssSoundTask::DestroyInstance();
  EXPECT_FALSE(ssMIDIOUTStream::GetInstance()->IsOpen());
}

}  // namespace
