// The PC-98 sound boards: which chips each board number creates, how the
// title's options level and mix them, the names shown, the serial MIDI or
// MPU interface, the slicing timer and the S98 log, and the board's ports.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

#include "core/s98_writer.h"
#include "core/sound_task.h"
#include "core/timer.h"
#include "drivers/base/board_driver.h"
#include "drivers/base/driver_info.h"
#include "machines/hosts/pch.h"
#include "machines/hosts/host_sound.h"
#include "sound/chips/amd98.h"
#include "sound/chips/beep98.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/midiout.h"
#include "sound/chips/mpu98ii.h"
#include "sound/chips/pc98_86pcm.h"
#include "sound/chips/sb16.h"
#include "sound/fm/y8950.h"
#include "sound/fm/ym2203.h"
#include "sound/fm/ym2608.h"
#include "sound/fm/ym2612.h"
#include "sound/fm/ym3812.h"
#include "sound/fm/ymf262.h"
#include "sound/fm/ymf288.h"
#include "titles/driver_config.h"

namespace {

// Chips of a board, as bits.
enum : uint32_t {
  kBeep = 1u << 0,
  kOpn = 1u << 1,
  // This bit, kMainOpnaNoAdpcm and kOtomiOpna all create main_opna_, so a board row may carry only
  // one of the three. A second one would overwrite the pointer to the first chip.
  kMainOpna = 1u << 2,   // with ADPCM
  kMainOpnaNoAdpcm = 1u << 3,
  kOtomiOpna = 1u << 4,  // main OPNA, engine from the settings, and OPN2C 1
  kSecond = 1u << 5,     // second OPNA and OPN2C 2
  kThird = 1u << 6,      // third OPNA and OPN2C 3
  kPcm86 = 1u << 7,
  kAmd = 1u << 8,
  kStereoOpn = 1u << 9,
  kOpl2 = 1u << 10,
  kY8950 = 1u << 11,
  kOpl3Sb16 = 1u << 12,
  kOpn3l = 1u << 13,
};

// One board: the chips to create, the names to show and the default SSG level. Names left out of a
// row's initializer are null, which ConfigureSound tests to find the place for the MIDI name.
struct BoardRow {
  uint32_t chips;
  const char* names[3];  // empty: none; MIDI's name follows the board names
  int ssg_mix;           // default of "ssg_mix"
};

// Indexed by board number, in step with kPchS98 below. ConfigureSound also tests rows 6 and 10 by
// number, so inserting or moving a row means changing both tables and those tests.
constexpr BoardRow kPchBoards[PCH::kBoardCount] = {
    {kBeep, {"BEEP"}, -13},
    {kOpn, {"PC-9801-26K"}, -13},
    {kMainOpna, {"SPEAK BOARD"}, -18},
    {kMainOpna | kPcm86, {"PC-9801-86(ADPCM)"}, -18},
    {kAmd, {"AMD-98"}, -13},
    {kAmd | kOpn, {"AMD-98", "PC-9801-26K"}, -13},
    {kStereoOpn | kOpl2, {"SOUND ORCHESTRA"}, -13},
    {kStereoOpn | kY8950, {"SOUND ORCHESTRA V"}, -13},
    {kOtomiOpna, {"OTOMICHAN"}, -13},
    {kSecond | kOtomiOpna, {"OTOMICHAN #1", "OTOMICHAN #2"}, -13},
    {kOtomiOpna | kSecond | kThird | kPcm86, {"PC-9801-86", "OTOMICHAN #1", "OTOMICHAN #2"}, -13},
    {kOpl3Sb16, {"SOUND BLASTER16"}, -13},
    {kMainOpnaNoAdpcm | kPcm86, {"PC-9801-86"}, -18},
    {kMainOpnaNoAdpcm, {"ASB-01"}, -18},
    {kOpn3l, {"SXM-F"}, -18},
};

// S98 devices of a board, in device order.
using S98Device = PCH::S98Device;
// Only the first count entries of devices are meaningful; a count of 0 means that no log is opened
// for the board.
struct S98Row {
  int count;
  S98Device devices[5];
};
constexpr S98Device kOpnDevice{S98Writer::kYM2203, 3993600, 0};
constexpr S98Device kOpnaDevice{S98Writer::kYM2608, 7987200, 0};
constexpr S98Device kOpn2cDevice{S98Writer::kYM2612, 7987200, 0};
// The order of a row fixes the device numbers that the port code passes to log_write: entry i
// answers to 2 * i for its lower register pair and 2 * i + 1 for its upper one. On board 9 the
// first OPNA is 0 and 1, its OPN2C 2 and 3, the second OPNA 4 and 5, and the second OPN2C 6 and 7.
constexpr S98Row kPchS98[PCH::kBoardCount] = {
    {0, {}},
    {1, {kOpnDevice}},
    {1, {kOpnaDevice}},
    {1, {kOpnaDevice}},
    {0, {}},
    {0, {}},
    {2, {{S98Writer::kYM2203, 3993600, 0x40}, {S98Writer::kYM3812, 3993600, 2}}},
    {2, {{S98Writer::kYM2203, 3993600, 0x40}, {10, 3993600, 2}}},
    {2, {kOpnaDevice, kOpn2cDevice}},
    {4, {kOpnaDevice, kOpn2cDevice, kOpnaDevice, kOpn2cDevice}},
    {5, {kOpnaDevice, kOpn2cDevice, kOpnaDevice, kOpn2cDevice, kOpnaDevice}},
    {1, {{S98Writer::kYMF262, 14318180, 0}}},
    {1, {kOpnaDevice}},
    {0, {}},
    {0, {}},
};

// "midiout_type": the name shown, the module type and the mode.
struct MidiModule {
  const char* name;
  int module_type, mode;
};
// Indexed by the option's value. Types 1 and 2 share the name and the module type and differ only
// in the mode, 1 against 0.
constexpr MidiModule kMidiModules[] = {
    {"", 0, 0},        {"MT-32", 1, 1}, {"MT-32", 1, 0}, {"CM-64", 2, 0},    {"SC-55", 3, 0},
    {"M1", 6, 0},      {"GS", 5, 2},    {"SC-88", 7, 0}, {"GM", 4, 0},       {"SC-88Pro", 8, 0},
};
// Types outside 1-9 get row 0, which has no name, module type 0 and mode 0, so the table is never
// indexed out of range.
const MidiModule& midi_module(int type) {
  return (type >= 1 && type <= 9) ? kMidiModules[type] : kMidiModules[0];
}

constexpr uint32_t kOpnClock = 3993600, kOpnaClock = 7987200, kOpl3Clock = 14318180, kAmdClock = 2000000;
// Bit 0 of this 86 PCM register decides whether ports 0x18C and 0x18E reach the FM chip; both
// sound port methods test it.
constexpr uint32_t kPcmControl = 0xA460;

void mpu_irq_line(void* user, int level) {
  PCH* host = static_cast<PCH*>(user);
  if (level == 1) host->RaiseIrq(6);
  else host->LowerIrq(6);
}

// The chip's status with bits 2-6 from the saved extended status, which is
// then spent.
uint8_t merge_status(uint8_t status, uint8_t& saved) {
  // Status 0x83 with 0x2C saved gives 0x83 | 0x2C = 0xAF. As the saved byte is then zero, a second
  // read gives 0x83 with bits 2-6 clear, until the extended status is read again.
  const uint8_t v = static_cast<uint8_t>((status & ~0x7C) | (saved & 0x7C));
  saved = 0;
  return v;
}

}  // namespace

// The fallback of -13 covers unknown boards, so a caller may pass a row number without checking
// it.
int PCH::DefaultSsgMix(int board) {
  return board >= 0 && board < kBoardCount ? kPchBoards[board].ssg_mix : -13;
}

// Hands out a pointer into the static table, which the caller must not free. For an unknown board
// *devices is left untouched, so the count has to be tested first.
int PCH::S98Devices(int board, const S98Device** devices) {
  if (board < 0 || board >= kBoardCount) return 0;
  *devices = kPchS98[board].devices;
  return kPchS98[board].count;
}

void PCH::CreateSoundBoard(int board) {
  // The board number is kept twice: sound_row_ is the one that selects the table rows, both here
  // and in ConfigureSound.
  board_ = board;
  sound_row_ = board;
  CreateBoardChips();
}

// Only constructs the chips of the row and their sample memory. Clocks, levels and registration
// with the sound task follow in ConfigureSound, which takes a non-null pointer as the sign that
// the board has the chip.
void PCH::CreateBoardChips() {
  if (sound_row_ < 0 || sound_row_ >= kBoardCount) return;
  const uint32_t chips = kPchBoards[sound_row_].chips;
  ssIfDriverConfig* title = ssSoundTask::GetInstance().GetCurrentTitle();
  // Without a current title each option takes its default, so a board can be created before a
  // title is chosen.
  auto option = [title](const char* name, int32_t def) { return title ? title->GetOption(name, def) : def; };
  const bool slot_view = option("showfm3ex", 0) != 0;
  // With the PC-9821's sound the title's engine choice is ignored and the engine comes from the
  // settings.
  const int opn_type = pc9821_sound_ ? SS_ENGINE_SETTING : option("opn_type", SS_ENGINE_SETTING);
  const int opna_type = pc9821_sound_ ? SS_ENGINE_SETTING : option("opna_type", SS_ENGINE_SETTING);
  auto make_opn2c = [slot_view] {
    return ssYM2612::Create(0, 0, ssYM2612::kYM3438, 0, ssTaskChipSettings(), slot_view ? ssYM2612::kSlotView : ssYM2612::kPlain);
  };
  if (chips & kBeep) beep_ = new ssBEEP98();
  if (chips & kOpn) opn_ = ssYM2203::Create(kTimerFmA, kTimerFmB, 1, true, slot_view, opn_type, ssTaskChipSettings());
  // Timer ids of 0 here: in every board row just one chip, the one at port 0x188, receives the two
  // FM timer ids. The second and third OPNA get none.
  if (chips & kSecond) {
    second_opna_ = ssYM2608::Create(0, 0, 2, true, slot_view, SS_ENGINE_SETTING, ssTaskChipSettings(), ssYM2608::kYM2608);
    opn2c_[1] = make_opn2c();
  }
  // Both bits build the same chip and differ only in the ADPCM argument, which ConfigureSound
  // later queries through HasAdpcmUnit.
  if (chips & (kMainOpna | kMainOpnaNoAdpcm))
    main_opna_ = ssYM2608::Create(kTimerFmA, kTimerFmB, 1, (chips & kMainOpna) != 0, slot_view, opna_type, ssTaskChipSettings(),
                                  ssYM2608::kYM2608);
  // Fills the same main_opna_, but passes SS_ENGINE_SETTING whatever "opna_type" says.
  if (chips & kOtomiOpna) {
    main_opna_ = ssYM2608::Create(kTimerFmA, kTimerFmB, 1, true, slot_view, SS_ENGINE_SETTING, ssTaskChipSettings(), ssYM2608::kYM2608);
    opn2c_[0] = make_opn2c();
  }
  if (chips & kThird) {
    third_opna_ = ssYM2608::Create(0, 0, 3, true, slot_view, SS_ENGINE_SETTING, ssTaskChipSettings(), ssYM2608::kYM2608);
    opn2c_[2] = make_opn2c();
  }
  if (chips & kOpn3l) opn3l_ = new ssYMF288(kTimerFmA, kTimerFmB, 1, slot_view, ssTaskChipSettings());
  if (chips & kStereoOpn) stereo_opn_ = new ssStereo2203(kTimerFmA, kTimerFmB, 0, ssTaskChipSettings());
  if (chips & kOpl2) opl2_ = new ssYM3812(0, 0, 8);
  if (chips & kY8950) y8950_ = new ssY8950(0, 0, 4);
  if (chips & kPcm86) pcm86_ = new ss86PCM(timer_ids_.pcm);
  if (chips & kAmd) amd98_ = new ssAMDSSG();
  if (chips & kOpl3Sb16) {
    opl3_ = new ssYMF262(0, 0, ssYMF262::kModelYMF262);
    sb16_ = new ssSB16(0, 0);
  }
  // The trailing parentheses zero the memory. The host keeps ownership and the chips get a bare
  // pointer in ConfigureSound, so these buffers must live as long as the chips use them. The main
  // buffer is allocated even for an OPNA without ADPCM.
  if (main_opna_) adpcm_main_.reset(new uint8_t[kAdpcmMemory]());
  if (second_opna_) adpcm_second_.reset(new uint8_t[kAdpcmMemory]());
  if (third_opna_) adpcm_third_.reset(new uint8_t[kAdpcmMemory]());
  if (y8950_) adpcm_y8950_.reset(new uint8_t[kY8950Memory]());
}

// The values are matched to the fields of SoundChips by position, so a new chip has to be added at
// the same place in both. The two MIDI pointers at the end are set by ConfigureSound, not by
// CreateBoardChips.
PCH::SoundChips PCH::Chips() const {
  return {opn_,    main_opna_, second_opna_, third_opna_, {opn2c_[0], opn2c_[1], opn2c_[2]},
          opn3l_,  stereo_opn_, opl2_,       y8950_,      pcm86_,
          amd98_,  beep_,       opl3_,       sb16_,       serial_midi_,
          mpu_};
}

// Runs after CreateSoundBoard and after the clocks are set, since the beeper and the MPU take
// theirs here. MIDI is opened before the names are shown, because only an interface that started
// contributes its name.
void PCH::ConfigureSound(ssIfDriverConfig* config, ssSoundTask& task, bool adpcm_loaded) {
  const ssSettings& settings = task.GetSettings();
  const int rate_hz = settings.effective_sampling_rate();
  const int row_number = sound_row_;
  const bool known = row_number >= 0 && row_number < kBoardCount;
  // Each chip's levels are read when the board has the chip.
  const bool fm = opn_ || main_opna_ || second_opna_ || third_opna_ || stereo_opn_;
  const bool opna = main_opna_ || second_opna_ || third_opna_;
  const int opn_mix = (opn_ || stereo_opn_) ? ssBoardOptionOr(config, "opn_mix", 384) : 384;
  const int opna_mix = opna ? ssBoardOptionOr(config, "opna_mix", 384) : 384;
  const int fm_mix = fm ? ssBoardOptionOr(config, "fm_mix", 0) : 0;
  // The default depends on the board: -18 for board 3, -13 for board 9. Without an FM chip the
  // option isn't read.
  const int ssg_mix = fm ? ssBoardOptionOr(config, "ssg_mix", DefaultSsgMix(row_number)) : 0;
  const int rhy_mix = opna ? ssBoardOptionOr(config, "rhy_mix", 0) : 0;
  // The second and third OPNA are created with ADPCM in every case, so only the main one has to be
  // asked.
  const bool adpcm = (main_opna_ && main_opna_->HasAdpcmUnit()) || second_opna_ || third_opna_;
  const int adpcm_mix = adpcm ? ssBoardOptionOr(config, "adpcm_mix", 0) : 0;
  // Testing the first OPN2C is enough: every row that creates the second or third also creates the
  // first.
  const int opn2c_mix = opn2c_[0] ? ssBoardOptionOr(config, "opn2c_mix", 384) : 384;
  const int midiout = ssBoardOptionOr(config, "midiout", 0), midiout_type = ssBoardOptionOr(config, "midiout_type", 0),
            midiout_mix = ssBoardOptionOr(config, "midiout_mix", 544);
  const bool pcmx8 = main_opna_ && ssBoardOptionOr(config, "use_pcmx8", 0) != 0;
  const int wstimer = ssBoardOptionOr(config, "wstimer", 0);

  // Dereferences the chip at once, so callers test it for null first. Part 2 takes the rhythm
  // level and part 3 the ADPCM level; eight_bit can be true only for the main OPNA.
  auto set_opna = [&](ssYM2608* chip, uint8_t* memory, bool eight_bit) {
    chip->Init(kOpnaClock, rate_hz, memory, kAdpcmMemory, adpcm_loaded, eight_bit);
    pchost::SetOpnLevels(chip, opna_mix, fm_mix, ssg_mix);
    chip->SetPartVolume(2, rhy_mix);
    chip->SetPartVolume(3, adpcm_mix);
  };
  auto set_opn2c = [&](ssYM2612* chip) {
    pchost::StartChip(task, chip, opn2c_mix, kOpnaClock, rate_hz);
  };

  if (beep_) {
    // WritePort lets programs write counter 1 only when this is 1 or the sound is the PC-9821's.
    // For other types the tone has to be set up here.
    beep_type_ = pc9821_sound_ ? 1 : static_cast<uint8_t>(ssBoardOptionOr(config, "beep_type", 1));
    beep_->Init(base_clock_, rate_hz, 0);
    beep_->SetVolume(0, 0, ssBoardOptionOr(config, "beep_mix", 256));
    if (beep_type_ != 1) {
      // About 2 kHz on counter 1, written past the port filter.
      WriteTimerControl(0x76);
      // The control byte 0x76 selects counter 1, low byte first, then high byte, as a square wave.
      // 2457600 / 1229 is about 1999.7 Hz and 1996800 / 998 about 2000.8 Hz.
      const uint16_t count = base_clock_ == 2457600 ? 0x04CD : 0x03E6;
      WriteTimerCounter(0x3FDB, static_cast<uint8_t>(count));
      WriteTimerCounter(0x3FDB, static_cast<uint8_t>(count >> 8));
    }
    task.AddChip(beep_);
  }
  if (opn_) {
    opn_->Init(kOpnClock, rate_hz);
    pchost::SetOpnLevels(opn_, opn_mix, fm_mix, ssg_mix);
    opn_->SetRealChipFmGain(ssBoardOptionOr(config, "romeo_ym2203_gain_fm", settings.romeo_ym2203_gain_fm));
    task.AddChip(opn_);
  }
  if (second_opna_) {
    set_opna(second_opna_, adpcm_second_.get(), false);
    second_opna_->SetRealChipFmGain(ssBoardOptionOr(config, "romeo_ym2608_gain_fm", settings.romeo_ym2608_gain_fm));
    second_opna_->SetRealChipRhythmGain(ssBoardOptionOr(config, "romeo_ym2608_gain_rhythm", settings.romeo_ym2608_gain_rhythm));
    task.AddChip(second_opna_);
  }
  set_opn2c(opn2c_[1]);
  if (main_opna_) {
    set_opna(main_opna_, adpcm_main_.get(), pcmx8);
    task.AddChip(main_opna_);
  }
  set_opn2c(opn2c_[0]);
  if (third_opna_) {
    set_opna(third_opna_, adpcm_third_.get(), false);
    task.AddChip(third_opna_);
  }
  if (opn3l_) pchost::StartChip(task, opn3l_, ssBoardOptionOr(config, "opn3l_mix", 384), kOpnaClock, rate_hz);
  set_opn2c(opn2c_[2]);
  if (stereo_opn_) {
    stereo_opn_->Init(kOpnClock, rate_hz);
    pchost::SetOpnLevels(stereo_opn_, opn_mix, fm_mix, ssg_mix);
    task.AddChip(stereo_opn_);
    // Rows 6 and 7 are the ones with a stereo OPN; this value is what sets them apart here.
    stereo_opn_->SetPan(row_number == 6 ? 255 : 0);
  }
  if (opl2_) pchost::StartChip(task, opl2_, ssBoardOptionOr(config, "opl_mix", 384), kOpnClock, rate_hz, 1);
  if (y8950_)
    pchost::StartChip(task, y8950_, ssBoardOptionOr(config, "opl_mix", 384), kOpnClock, rate_hz, adpcm_y8950_.get(), kY8950Memory);
  if (pcm86_) pchost::StartChip(task, pcm86_, ssBoardOptionOr(config, "pcm_mix", 256), rate_hz);
  if (amd98_) pchost::StartChip(task, amd98_, ssBoardOptionOr(config, "amd_mix", 256), kAmdClock, rate_hz);
  if (opl3_) pchost::StartChip(task, opl3_, ssBoardOptionOr(config, "opl3_mix", 384), kOpl3Clock, rate_hz);
  if (sb16_) {
    sb16_->Init();
    task.AddChip(sb16_);
  }

  std::string midi_name;
  if (midiout != 0) {
    const MidiModule& module = midi_module(midiout_type);
    // Value 2 selects the serial interface, except with the PC-9821's sound, where any nonzero
    // value gives the MPU.
    if (midiout == 2 && !pc9821_sound_) {
      serial_midi_ = new ssMIDIOUT(module.mode, module.module_type);
      // A failed start leaves the pointer null and the name empty. Port 0x30 then ignores writes
      // and the rest of the setup goes on without MIDI.
      if (!serial_midi_->Init(rate_hz)) {
        delete serial_midi_;
        serial_midi_ = nullptr;
      } else {
        serial_midi_->SetVolume(0, 0, midiout_mix);
        task.AddChip(serial_midi_);
        midi_name = module.name;
      }
    } else {
      midi_name = CreateMpu(task, timer_ids_.mpu, midiout_type, midiout_mix, &mpu_irq_line);
    }
  }

  if (ssDriverInfo* info = task.GetDriverInfo()) {
    const BoardRow& row = known ? kPchBoards[row_number] : kPchBoards[0];
    // Row 10 uses all three name slots, so a MIDI name isn't shown there. On the other rows it
    // takes the first free slot, the third for board 9 and the second for board 3.
    if (row_number == 10) info->SetChipNames(row.names[0], row.names[1], row.names[2]);
    else if (row.names[1]) info->SetChipNames(row.names[0], row.names[1], midi_name);
    else info->SetChipNames(row.names[0], midi_name, "");
  }

  // Only the low eight bits count: 256 becomes 0 and starts no timer, which also keeps the
  // division below from seeing zero.
  const uint8_t rate = static_cast<uint8_t>(wstimer);
  if (rate != 0) {
    delete timer_slicing_;
    timer_slicing_ = new ssTimer(kTimerSlicing);
    // A rate of 2 gives a period of 1 / 6000. The first due time lies one full period after the
    // timer's current time.
    timer_slicing_->period = 1.0 / (rate * 3000.0);
    timer_slicing_->due = timer_slicing_->current + timer_slicing_->period;
  }

  // Boards with an empty device row open no log, and log_write ignores a null writer. Devices are
  // added in table order because the port code's device numbers rely on it.
  if (settings.s98enable && known && kPchS98[row_number].count > 0) {
    s98_ = new S98Writer(timer_ids_.s98, 10, 1000);
    for (int i = 0; i < kPchS98[row_number].count; ++i) {
      const S98Device& d = kPchS98[row_number].devices[i];
      s98_->AddDevice(d.type, d.clock, d.pan, 0);
    }
    // A null config, or one that isn't an ssDriverConfig, makes the cast null, and Open then gets
    // an empty archive name.
    auto* entry = dynamic_cast<ssDriverConfig*>(config);
    s98_->Open(entry ? entry->archive : std::string());
  }
}

// ---- Ports ----------------------------------------------------------------------------

namespace {

// Phase 0 is the register select and phase 1 the data byte, the low bit of the chip's port index.
void log_write(S98Writer* s98, int device, int phase, uint8_t v) {
  if (s98) s98->Write(device, phase, v);
}

// The SB16's ports (register = port >> 8); reads also answer 0x2AD2, 0x2ED2.
constexpr uint16_t kSb16Ports[] = {0x24D2, 0x25D2, 0x26D2, 0x2CD2, 0x80D2, 0x81D2};
constexpr uint16_t kSb16ReadOnlyPorts[] = {0x2AD2, 0x2ED2};
bool is_sb16_port(uint32_t port, bool read) {
  if (std::find(std::begin(kSb16Ports), std::end(kSb16Ports), port) != std::end(kSb16Ports)) return true;
  return read && std::find(std::begin(kSb16ReadOnlyPorts), std::end(kSb16ReadOnlyPorts), port) !=
                     std::end(kSb16ReadOnlyPorts);
}

}  // namespace

// Returns the module's name, or an empty string when the MPU can't start; mpu_ is then null and
// its ports read 0xFF. The callback gets this host as its user pointer. clocks_per_second_ is
// passed on creation, so it must be set before.
std::string PCH::CreateMpu(ssSoundTask& task, int timer_id, int midiout_type, int mix, void (*irq)(void*, int)) {
  const MidiModule& module = midi_module(midiout_type);
  mpu_ = new ssMPU98II(clocks_per_second_, timer_id, module.mode, module.module_type);
  if (!mpu_->Init(task.GetSettings().effective_sampling_rate())) {
    delete mpu_;
    mpu_ = nullptr;
    return {};
  }
  mpu_->SetIrqCallback(this, irq);
  mpu_->SetVolume(0, 0, mix);
  task.AddChip(mpu_);
  return module.name;
}

// The result tells whether the port belongs to the sound boards, not whether a chip took the byte:
// a known port without its chip swallows the write and returns true.
bool PCH::WriteSoundPort(uint32_t port, uint8_t v) {
  // The second and third OPNA and the OPN2Cs: four even ports each.
  auto quad = [port](uint32_t base) { return port >= base && port <= base + 6 && !(port & 1); };
  // Every quad base ends in 8, so the low three bits give the register index: 0x188 is 0, 0x18A is
  // 1, 0x18C is 2 and 0x18E is 3.
  const int sub = static_cast<int>((port & 7) >> 1);
  if (quad(0x088) || quad(0x288)) {
    ssYM2608* chip = port < 0x100 ? second_opna_ : third_opna_;
    if (chip) {
      chip->Write(sub, v);
      // Port 0x08C has index 2, so it is logged as device 4 + 1 = 5, phase 0: the upper half of
      // the second OPNA.
      log_write(s98_, (port < 0x100 ? 4 : 8) + (sub >> 1), sub & 1, v);
    }
    return true;
  }
  if (quad(0x188)) {
    if (sub < 2) {
      // Kept for ReadSoundPort, which answers registers 0x0E and 0x0F itself.
      if (sub == 0) opn_latch_ = v;
      if (opn_) opn_->Write(sub, v);
      if (stereo_opn_) stereo_opn_->Write(sub, v);
      if (main_opna_) main_opna_->Write(sub, v);
      if (opn3l_) opn3l_->Write(sub, v);
      log_write(s98_, 0, sub, v);
      return true;
    }
    // While the 86 board's bit 0 is clear, writes to the upper pair are dropped before the chip
    // and the log. Boards without the PCM part aren't gated.
    if (pcm86_ && !(pcm86_->Read(kPcmControl) & 1)) return true;
    if (main_opna_) {
      main_opna_->Write(sub, v);
      log_write(s98_, 1, sub & 1, v);
    }
    if (opn3l_) {
      opn3l_->Write(sub, v);
      log_write(s98_, 1, sub & 1, v);
    }
    // OPL2 and Y8950 sit at 0x18C and 0x18E, so indexes 2 and 3 become their ports 0 and 1. Log
    // device 2 is the second entry of their rows.
    if (opl2_) {
      opl2_->Write(sub & 1, v);
      log_write(s98_, 2, sub & 1, v);
    }
    if (y8950_) {
      y8950_->Write(sub & 1, v);
      log_write(s98_, 2, sub & 1, v);
    }
    return true;
  }
  if (quad(0x488) || quad(0x588) || quad(0x688)) {
    // The port order isn't the chip order: 0x488 reaches the second OPN2C, 0x588 the first and
    // 0x688 the third.
    const int n = port < 0x500 ? 1 : port < 0x600 ? 0 : 2;
    if (opn2c_[n]) {
      opn2c_[n]->Write(sub, v);
      log_write(s98_, (n == 1 ? 6 : 2) + (sub >> 1), sub & 1, v);
    }
    return true;
  }
  if (port >= 0xA460 && port <= 0xA46E && !(port & 1)) {
    if (pcm86_) pcm86_->Write(port, v);
    return true;
  }
  if (is_sb16_port(port, false)) {
    if (sb16_) sb16_->Write(port >> 8, v);
    return true;
  }
  switch (port) {
    case 0x20D2:
    case 0x28D2:
    case 0x21D2:
    case 0x29D2:
    case 0x22D2:
    case 0x23D2: {
      // Ports 0x28D2 and 0x29D2 mirror 0x20D2 and 0x21D2. Indexes 2 and 3 are the upper register
      // set, so 0x22D2 is logged as device 1, phase 0.
      const int p = (port == 0x20D2 || port == 0x28D2) ? 0 : (port == 0x21D2 || port == 0x29D2) ? 1
                                                                : port == 0x22D2                    ? 2
                                                                                                    : 3;
      if (opl3_) {
        opl3_->Write(p, v);
        log_write(s98_, p >> 1, p & 1, v);
      }
      return true;
    }
    // The register numbers are latched even without an AMD-98. The data ports 0xDA and 0xDB use
    // whichever was latched last, for reads and writes alike.
    case 0xD8: amd_latch_a_ = v; return true;
    case 0xD9: amd_latch_b_ = v; return true;
    case 0xDA:
      if (amd98_) amd98_->WriteA(amd_latch_a_, v);
      return true;
    case 0xDB:
      if (amd98_) amd98_->WriteB(amd_latch_b_, v);
      return true;
    default: return false;
  }
}

bool PCH::ReadSoundPort(uint32_t port, uint8_t& value) {
  auto quad = [port](uint32_t base) { return port >= base && port <= base + 6 && !(port & 1); };
  const int sub = static_cast<int>((port & 7) >> 1);
  // Known ports whose chip is absent return true with this value. ReadPort answers 0xFF for
  // unknown ports too, so programs see no difference.
  value = 0xFF;
  if (quad(0x088) || quad(0x288)) {
    ssYM2608* chip = port < 0x100 ? second_opna_ : third_opna_;
    // A reference, so that reading the extended status stores it and the next status read both
    // uses and clears it, separately for each OPNA.
    uint8_t& saved = port < 0x100 ? saved_status_second_ : saved_status_third_;
    if (!chip) return true;
    if (sub == 0) value = merge_status(chip->Read(0), saved);
    else if (sub == 2) value = saved = chip->Read(2);
    else value = chip->Read(sub);
    return true;
  }
  if (quad(0x188)) {
    if (sub == 0) {
      // Writes go to every chip present, but a read is answered by the first one found in this
      // order.
      if (opn_) value = opn_->Read(0);
      else if (stereo_opn_) value = stereo_opn_->Read(0);
      else if (main_opna_) value = merge_status(main_opna_->Read(0), saved_status_main_);
      else if (opn3l_) value = merge_status(opn3l_->Read(0), saved_status_main_);
      return true;
    }
    if (sub == 1) {
      // These two registers read as 0xFF without asking the chip.
      if (opn_latch_ == 0x0E || opn_latch_ == 0x0F) return true;
      if (opn_) value = opn_->Read(1);
      else if (stereo_opn_) value = stereo_opn_->Read(1);
      else if (main_opna_) value = main_opna_->Read(1);
      else if (opn3l_) value = opn3l_->Read(1);
      return true;
    }
    // The gate applies to reads as well: they give 0xFF, and the saved status stays as it was.
    if (pcm86_ && !(pcm86_->Read(kPcmControl) & 1)) return true;
    // Reading index 2 also keeps the byte for the next read of port 0x188, where merge_status
    // spends it. OPL2 and Y8950 have no such merge.
    if (main_opna_) value = sub == 2 ? (saved_status_main_ = main_opna_->Read(2)) : main_opna_->Read(3);
    else if (opn3l_) value = sub == 2 ? (saved_status_main_ = opn3l_->Read(2)) : opn3l_->Read(3);
    else if (opl2_) value = opl2_->Read(sub & 1);
    else if (y8950_) value = y8950_->Read(sub & 1);
    return true;
  }
  if (quad(0x488) || quad(0x588) || quad(0x688)) {
    const int n = port < 0x500 ? 1 : port < 0x600 ? 0 : 2;
    if (opn2c_[n]) value = opn2c_[n]->Read(sub);
    return true;
  }
  if (port >= 0xA460 && port <= 0xA46E && !(port & 1)) {
    if (pcm86_) value = pcm86_->Read(port);
    return true;
  }
  if (is_sb16_port(port, true)) {
    if (sb16_) value = sb16_->Read(port >> 8);
    return true;
  }
  switch (port) {
    // Only the status ports and 0x22D2 answer for the OPL3; its other ports fall to the default
    // and read 0xFF through ReadPort.
    case 0x20D2:
    case 0x28D2:
      if (opl3_) value = opl3_->Read(0);
      return true;
    case 0x22D2:
      if (opl3_) value = opl3_->Read(1);
      return true;
    case 0xDA:
      if (amd98_) value = amd98_->ReadA(amd_latch_a_);
      return true;
    case 0xDB:
      if (amd98_) value = amd98_->ReadB(amd_latch_b_);
      return true;
    default: return false;
  }
}
