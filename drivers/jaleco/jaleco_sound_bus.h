// What the Jaleco 68000 sound boards (Mega System 1 and the Cisco Heat
// family) share: the program kept as an even-byte and an odd-byte ROM and
// interleaved on load, the two 512 KB sample ROMs, and the chips on the
// sound bus: a YM2151 at 0x80000-0x80003 and two MSM6295 at 0xA0000-0xA0003
// and 0xC0000-0xC0003, each register on every other word (address bit 1).
#pragma once
#include <cstddef>
#include <cstdint>

class ssIfDriverConfig;
class ssMSM6295;
class ssSoundDriver;
class ssYM2151;

namespace jaleco {

inline constexpr uint32_t kCodeSize = 0x40000;   // the interleaved program
inline constexpr uint32_t kPcmSize = 0x80000;    // each sample ROM
inline constexpr uint32_t kWorkSize = 0x20000;   // at 0xE0000-0xFFFFF
inline constexpr uint32_t kOpmClock = 3500000;
inline constexpr uint32_t kOkiRate = 30303;
inline constexpr int kOpmMix = 205;
inline constexpr int kPcmMix = 77;

// Reads "code" items into a staging buffer of 2 x `half` bytes (at their
// offset: 0 the even bytes, `half` the odd bytes; at most `half` bytes each,
// never past the buffer) and interleaves it into `code`; "pcm1" and "pcm2"
// go to their sample ROM at their offset. `half` is at most kCodeSize / 2.
bool LoadImages(ssSoundDriver& driver, ssIfDriverConfig* config, uint8_t* code, size_t half, uint8_t* pcm1,
                uint8_t* pcm2);

// The handlers of the I/O window 0x40000-0xCFFFF, one per access width; a
// board that maps the window's reads itself leaves the read handlers null.
struct IoHandlers {
  uint32_t (*read8)(uint32_t address);
  uint32_t (*read16)(uint32_t address);
  void (*write8)(uint32_t address, uint32_t value);
  void (*write16)(uint32_t address, uint32_t value);
};

// The 68000's map: the program from 0 to `code_end` (fetch and read), the
// I/O window, work RAM at 0xE0000-0xFFFFF (the board's StartCpu closes it).
void MapBoard(const uint8_t* code, uint32_t code_end, const IoHandlers& io, uint8_t* work);

// The board's chips, owned by the driver.
struct Chips {
  ssYM2151* opm = nullptr;
  ssMSM6295* oki[2] = {};
};

// The YM2151 at 3.5 MHz with its interrupt release reported as
// `release_id`, the two MSM6295 at 30303 Hz over the sample ROMs, levels
// and the real-chip gain from the title's options, all added to the mixer.
void StartChips(const Chips& chips, ssSoundDriver* driver, int release_id, ssIfDriverConfig* config,
                const uint8_t* pcm1, const uint8_t* pcm2);

// Chip writes of each width; false when the address is none of the chips'.
bool WriteChip8(const Chips& chips, uint32_t address, uint32_t value);
bool WriteChip16(const Chips& chips, uint32_t address, uint32_t value);

// The YM2151 status, the only chip value the boards read in a common way.
uint32_t ReadOpmStatus(const Chips& chips);

}  // namespace jaleco
