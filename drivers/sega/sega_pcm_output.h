// The Sega 315-5218 PCM chip as the Hang On, Space Harrier, Enduro Racer,
// X-Board and Y-Board sound boards wire it: its output mixed at the title's
// pcm_mix and passed through an optional low-pass filter (pcm_lpf_freq and
// pcm_lpf_order, either 0 leaving it unfiltered) as the driver's filter
// group 0.
#pragma once
#include <memory>

class ssIfDriverConfig;
class ssSEGAPCM;
class ssLowPassFilter;

class SegaPcmOutput {
 public:
  SegaPcmOutput();
  ~SegaPcmOutput();
  SegaPcmOutput(const SegaPcmOutput&) = delete;
  SegaPcmOutput& operator=(const SegaPcmOutput&) = delete;

  // Makes the chip of `type` (0: 8 voices, 1 and 2: 16), replacing any.
  void Create(int type);
  ssSEGAPCM* chip() const { return chip_.get(); }
  ssLowPassFilter* filter() const { return filter_.get(); }
  // Output 0 at `pcm_mix`, added to the mixer; the filter set up from the
  // title's options at the sampling_rate setting and the chip handed to the
  // filter groups.
  void Attach(ssIfDriverConfig* config, int pcm_mix);
  // The driver's FilterOutput: group 0 through the filter, the others left.
  void Filter(int group, void** outputs, unsigned frames);

  // The chip's register window as the Z80 reaches it (address & 0xFF).
  uint8_t Read(uint32_t address) const;
  void Write(uint32_t address, uint8_t value);
  // Installs the window over `start`-`end` of the active memory map; its
  // handlers reach this output until another one installs or this one goes.
  void InstallWindow(uint32_t start, uint32_t end);

 private:
  static uint32_t WindowRead(uint32_t address);
  static void WindowWrite(uint32_t address, uint32_t value);
  static SegaPcmOutput* window_owner_;

  std::unique_ptr<ssSEGAPCM> chip_;
  std::unique_ptr<ssLowPassFilter> filter_;
};
