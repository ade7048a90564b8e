// Sanyo VLM5030 speech synthesiser. The chip reads 48-bit LPC frames from
// its speech ROM, interpolates energy, pitch and ten reflection coefficients
// between frames, excites a ten-stage lattice filter with a pitch pulse or
// noise, and produces one sample per 440 clocks. The samples pass through
// the windowed-sinc resampler to the output rate. The driver plays the
// chip's pins: the data latch, RST, ST and VCU inputs and the BSY output.
//
// Frames (read as a 48-bit little-endian value): bit 0 set is a one-byte
// frame (bit 1 set ends the phrase, else ((byte >> 2) + 1) x 2 silent
// frames); bit 0 clear is a voice frame: pitch (bits 1-5), energy (6-10),
// K10 (11-13), K9 (14-16), K8 (17-19), K7 (20-22), K6 (23-25), K5 (26-28),
// K4 (29-32), K3 (33-36), K2 (37-41), K1 (42-47), each an index into its
// table. A frame is four sub-frames of `frame size` samples.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/sound_chip.h"
#include "sound/chips/chip_memory.h"
#include "sound/chips/one_output_chip.h"
#include "sound/chips/resampler.h"

namespace vlm5030 {

constexpr int kCoefficients = 10;
constexpr int kClocksPerSample = 440;
constexpr int kDumpSize = 512;

enum Phase : uint8_t { kIdle = 1, kSetup = 2, kWait = 3, kRun = 4, kStop = 5, kEnd = 6 };

inline constexpr uint8_t kEnergyTable[32] = {0,  1,  2,  3,  5,  6,  7,  9,  11, 13, 15,
                                             17, 19, 22, 24, 27, 31, 34, 38, 42, 47, 51,
                                             57, 62, 68, 75, 82, 89, 98, 107, 116, 127};
inline constexpr uint8_t kPitchTable[32] = {0,  21, 22, 23, 24, 25, 26, 27, 28, 29, 31,
                                            33, 35, 37, 39, 41, 43, 45, 49, 53, 57, 61,
                                            65, 69, 73, 77, 85, 93, 101, 109, 117, 125};
inline constexpr int16_t kK1Table[64] = {
    390,  403,  414,  425,  434,  443,  450,  457,  463,  469,  474,  478,  482,
    485,  488,  491,  494,  496,  498,  499,  501,  502,  503,  504,  505,  506,
    507,  507,  508,  508,  509,  509,  -390, -376, -360, -344, -325, -305, -284,
    -261, -237, -211, -183, -155, -125, -95,  -64,  -32,  0,    32,   64,   95,
    125,  155,  183,  211,  237,  261,  284,  305,  325,  344,  360,  376};
inline constexpr int16_t kK2Table[32] = {0,    50,   100,  149,  196,  241,  284,  325,
                                         362,  396,  426,  452,  473,  490,  502,  510,
                                         0,    -510, -502, -490, -473, -452, -426, -396,
                                         -362, -325, -284, -241, -196, -149, -100, -50};
// K3 and K4: 64 i for indices 0-7, 64 (i - 16) for 8-15.
inline constexpr int16_t kK3Table[16] = {0,    64,   128,  192,  256,  320,  384,  448,
                                         -512, -448, -384, -320, -256, -192, -128, -64};
// K5 to K10.
inline constexpr int16_t kK5Table[8] = {0, 128, 256, 384, -512, -384, -256, -128};
// Samples per sub-frame by bits 3-5 of the parameter byte.
inline constexpr uint8_t kFrameSizeTable[8] = {40, 30, 20, 20, 40, 60, 50, 50};

}  // namespace vlm5030

class ssVLM5030 : public ssOneOutputChip<SS_OUTPUT_MONO16> {
 public:
  ssVLM5030();
  ~ssVLM5030() override;

  // vlm5030.cpp
  // `rom` holds rom_size bytes; the address mask is the power of two that
  // covers it, and reads past the image answer 0. Answers true.
  // output_rate: the mixer's rate (Hz) the chip renders at.
  bool Init(uint32_t clock, int output_rate, const uint8_t* rom, size_t rom_size);
  void WriteData(uint8_t value) { latch_ = value; }
  // The RST, ST and VCU inputs (0 or 1); only changes act.
  void SetReset(int line);
  void SetStart(int line);
  void SetVcu(int line) { vcu_ = line ? 1 : 0; }
  int ReadBusy() const { return bsy_; }
  // Bank switching: the speech ROM from now on (the address mask stays).
  void SetRom(const uint8_t* rom, size_t rom_size);

  int GetChannelCount() override { return 1; }
  ssChannelInfo* GetChannelInfo(int) override { return &info_; }
  // The first 512 bytes of the speech ROM (0 past its end).
  int DumpRegisters(uint8_t* dest, int max_len, int start) override;
  void Render(void** outputs, unsigned frames, unsigned output_count) override;

  // One chip sample of the synthesis (Render runs it at clock / 440 Hz).
  void Clock();

  struct Frame {
    uint16_t energy = 0;
    uint8_t pitch = 0;
    int16_t k[vlm5030::kCoefficients] = {};
  };
  int GetPhase() const { return phase_; }
  uint16_t GetAddress() const { return address_; }
  int32_t GetOutputSample() const { return output_; }
  int GetFrameSize() const { return frame_size_; }
  int GetPitchOffset() const { return pitch_offset_; }
  int GetInterpolationStep() const { return interp_step_; }
  const Frame& GetNewFrame() const { return new_; }
  uint16_t GetCurrentEnergy() const { return current_energy_; }
  int32_t GetCurrentPitch() const { return current_pitch_; }

 private:
  void ResetSynthesis();
  uint8_t RomByte(uint32_t address) const;
  // Parses the frame at the address into the new frame; answers the
  // sub-frames it lasts (0 at the end of the phrase).
  int ParseFrame();
  void Synthesize();
  int32_t Lattice(int32_t excitation);
  uint32_t NextRandom();

  ssChannelInfo info_;
  uint32_t rate_ = 44100;
  double chip_rate_ = 0.0;
  double accumulator_ = 0.0;
  ssResampler* resampler_ = nullptr;
  ssRomView rom_;
  uint32_t mask_ = 0;
  uint16_t address_ = 0;
  // Pins and latches.
  uint8_t bsy_ = 0, st_ = 0, vcu_ = 0, rst_ = 0;
  uint8_t latch_ = 0;
  uint16_t vcu_address_ = 0;  // high byte through VCU, + 1 while set
  uint8_t parameter_ = 0;
  // Sequencing.
  uint8_t phase_ = vlm5030::kIdle;
  int32_t frame_size_ = 40;
  int32_t pitch_offset_ = 0;
  uint8_t interp_step_ = 1;
  int32_t interp_count_ = 0;  // sub-frames left in the frame (silence runs reach 512)
  uint8_t sample_count_ = 0;
  uint8_t pitch_count_ = 0;
  // Frames and interpolated values.
  Frame old_, target_, new_;
  uint16_t current_energy_ = 0;
  int32_t current_pitch_ = 0;
  int32_t current_k_[vlm5030::kCoefficients] = {};
  int32_t x_[vlm5030::kCoefficients] = {};
  int32_t output_ = 0;
  uint32_t noise_ = 1;  // this chip's own noise generator
};
