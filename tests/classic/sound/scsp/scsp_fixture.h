// A started SCSP core instance on a sound RAM of our own, as the chip class
// starts it, with helpers to key slots and render samples.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "classic/sound/scsp.h"
#include "classic/sound/sound_core.h"
#include "core/sound_task.h"

namespace scsptest {

// Slot register words (byte offsets inside a slot).
enum : uint32_t {
  kKey = 0x00, kStart = 0x02, kLoopStart = 0x04, kLoopEnd = 0x06, kEnvelope1 = 0x08,
  kEnvelope2 = 0x0A, kLevel = 0x0C, kModulation = 0x0E, kPitch = 0x10, kLfo = 0x12,
  kDspInput = 0x14, kMix = 0x16,
};

enum : uint16_t {
  kKeyOnExecute = 0x1000, kKeyOn = 0x0800, kPcm8 = 0x0010,
  kDirect = 0x0100, kNoStackWrite = 0x0200,
};

inline uint16_t loop_mode(int mode) { return uint16_t(mode << 5); }
inline uint16_t pitch(int octave, int fns) { return uint16_t(((octave & 15) << 11) | (fns & 0x3FF)); }
// Direct send level (0-7) and pan (0-31) in word 0x16.
inline uint16_t direct_mix(int level, int pan = 0) { return uint16_t((level << 13) | (pan << 8)); }

class ScspCore : public ::testing::Test {
 protected:
  static constexpr uint32_t kRamBytes = 512 * 1024;

  void SetUp() override { Start(kRamBytes); }
  void TearDown() override { Release(); }

  // Region size may be smaller than the buffer, as on a 256 KB board.
  void Start(uint32_t region_bytes, scsp_irq_fn irq = nullptr) {
    ssSoundTask::GetInstance().GetSettings().sampling_rate = 44100;
    ram_.assign(kRamBytes / 2, 0);
    chip_start_context(44100);
    chip_region_set(0, ram_.data(), region_bytes);
    chip_set_index(CHIP_TYPE_SCSP);
    sound_info_value v{};
    scsp_info(nullptr, SOUND_INFO_START, &v);
    const scsp_start_config cfg{0, 0, irq};
    chip_ = static_cast<scsp_chip_state*>(sound_info_get_fn<sound_start_fn>(v)(0, 22579200, &cfg));
    ASSERT_NE(chip_, nullptr);
    ASSERT_EQ(chip_token(CHIP_TYPE_SCSP, 0), chip_);
  }
  void Release() {
    if (chip_) chip_mem_release_all(CHIP_TYPE_SCSP, chip_);
    chip_ = nullptr;
  }

  void W(uint32_t address, uint16_t data) { scsp_reg_write(chip_, address, data); }
  uint16_t R(uint32_t address) { return scsp_reg_read(chip_, address); }
  void SlotW(int slot, uint32_t reg, uint16_t data) { W(uint32_t(slot) * 0x20 + reg, data); }
  scsp_slot_state& Slot(int s) { return chip_->slots[s]; }

  // A slot over RAM from byte address `start`, keyed on at once; `level` is
  // word 0x0C (kDirect, kNoStackWrite, total level), `key` more bits of
  // word 0x00 (kPcm8, source select).
  void Play(int slot, uint32_t start, int mode, uint16_t ls, uint16_t le, uint16_t level = 0,
            uint16_t key = 0) {
    SlotW(slot, kStart, uint16_t(start));
    SlotW(slot, kLoopStart, ls);
    SlotW(slot, kLoopEnd, le);
    SlotW(slot, kLevel, level);
    SlotW(slot, kKey, uint16_t(kKeyOnExecute | kKeyOn | loop_mode(mode) | key | ((start >> 16) & 15)));
  }

  // Interleaved left/right samples.
  std::vector<int32_t> Render(int samples) {
    std::vector<int32_t> out(2 * size_t(samples));
    int32_t* outs[1] = {out.data()};
    scsp_update_stream(chip_, 0, outs, samples);
    return out;
  }
  std::vector<double> Left(int samples) {
    const auto pairs = Render(samples);
    std::vector<double> left(static_cast<size_t>(samples));
    for (int i = 0; i < samples; ++i) left[size_t(i)] = pairs[2 * size_t(i)];
    return left;
  }

  std::vector<uint16_t> ram_;
  scsp_chip_state* chip_ = nullptr;
};

}  // namespace scsptest
