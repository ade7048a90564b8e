/*
 * Provides the parts that sound chips share: the frame size of each output format, the rules that
 * turn frequencies and levels into display values, and plain defaults for the virtual methods.
 * Chips fill their channel records through the setters, where the flags must be set before the
 * levels because they route them.
 */
#include "core/sound_chip.h"

#include "core/chip_level.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

unsigned ssOutputUnitsPerFrame(uint16_t format) {
    switch (format) {
    case SS_OUTPUT_MONO16:
    case SS_OUTPUT_MONO16_LEFT:
    case SS_OUTPUT_MONO16_RIGHT:
    case SS_OUTPUT_MONO16_SPLIT:
        return 1;
    case SS_OUTPUT_STEREO32:
    case SS_OUTPUT_STEREO32_MATRIX:
        return 4;
    default:
        return 2;
    }
}

void ssChannelInfo::Reset() {
    status = 0;
    note = kDefaultNote;
    for (auto& l : levels) l = 0;
    pan = kPanCentre;
    flags = kDefaultFlags;
    hold_time = 0;
    decay = 0;
    real_chip = 0;
    name[0] = '\0';
}

void ssChannelInfo::SetName(const char* chip, int number, const char* format) {
    // A null chip name prints as empty text. Longer names are cut to 33 characters and still
    // terminated.
    std::snprintf(name, sizeof(name), format, chip ? chip : "", number);
}

void ssChannelInfo::SetNoteFromFrequency(double hz) {
    // Written as a negation so that NaN is caught along with zero and negative values.
    if (!(hz > 0.0)) {
        note = 0;
        return;
    }
    double n = std::round(57.0 + 12.0 * std::log2(hz / 440.0));
    // Clamped before the cast, since converting a double outside the target's range is undefined.
    // 880 Hz gives 57 + 12 = 69.
    note = static_cast<uint8_t>(std::clamp(n, 0.0, 127.0));
}

namespace {
// A level with bit 7 set counts as full scale.
uint8_t meter_level(int level) { return (level & 0x80) ? 127 : static_cast<uint8_t>(level & 0x7F); }
}  // namespace

void ssChannelInfo::SetLevels(int left, int right) {
    const uint32_t f = flags;
    const bool first = (f & kFirstPair) != 0;
    // The first pair wins when both pair bits are set, unless flags is exactly kBothPairs. The
    // default 0x8088 feeds just the first pair.
    const bool second = f == kBothPairs || (!(f & kFirstPair) && (f & kSecondPair));
    levels[0] = first ? meter_level(left) : 0;
    levels[1] = first ? meter_level(right) : 0;
    levels[2] = second ? meter_level(left) : 0;
    levels[3] = second ? meter_level(right) : 0;
}

void ssChannelInfo::SetLevel(int level) {
    const uint32_t f = flags;
    const bool left = (f & kLeft) != 0;
    const bool right = (f & kRight) != 0;
    SetLevels(left ? level : 0, right ? level : 0);
}

ssSoundChip::~ssSoundChip() = default;

void ssSoundChip::SetVolume(int, int, int level) { volume_.store(ssChipLevel(level), std::memory_order_relaxed); }

// The conversion to int16_t brings back the sign of negative levels: a stored 0xFF00 reads as
// -256.
int16_t ssSoundChip::GetVolume(int, int) { return volume_.load(std::memory_order_relaxed); }

int ssSoundChip::GetChannelCount() { return 0; }
ssChannelInfo* ssSoundChip::GetChannelInfo(int) { return nullptr; }
int ssSoundChip::DumpRegisters(uint8_t*, int, int) { return 0; }
void ssSoundChip::SetMuteMask(uint64_t mask) { mute_mask_.store(mask, std::memory_order_relaxed); }
uint64_t ssSoundChip::GetMuteMask() { return mute_mask_.load(std::memory_order_relaxed); }
int ssSoundChip::GetRegisterAreaSize() { return register_area_size_; }
std::string ssSoundChip::GetName() { return name_; }
uint32_t ssSoundChip::GetClock() { return clock_; }
