/*
 * Runs a Z80 sound program that plays two AY-3-8910s, a 0005289 wave chip and, in bubble system
 * mode, a VLM5030. Open reads the options first, since the mode decides whether the speech chip
 * exists and whether the frame timer gives an NMI; it then loads the files, maps memory, starts
 * the processor and creates the chips. Play posts a code that the program collects through
 * ControlRead, and chip writes fan out from PitchWrite and ControlWrite. A loaded bubble image
 * waits until the program has polled the speech status, and a frame tick then copies part of it
 * into RAM.
 */
#include "drivers/konami/gx400_driver.h"

#include <iterator>
#include <memory>

#include "archive/unzip.h"
#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/konami/konami_board.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/k005289.h"
#include "sound/chips/vlm5030.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "konami";
constexpr const char* kSubtypes[] = {"gx400"};
constexpr int kPsgPrimaryMix = 120;
constexpr int kPsgSecondaryMix = 128;
constexpr int kWaveMix = 272;
constexpr int kPcmMix = 288;
constexpr int kListedBubbleOffset = 256;  // what the list shows; Open's own default is 0

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "gx400",
     {"GX400", "BUBBLE SYSTEM", "etc..."},
     {{"code", "program code"},
      {"wave0", "wave data for 0005289 channel 0"},
      {"wave1", "wave data for 0005289 channel 1"},
      {"bubble", "bubble memory", {"offset means even(0) or odd(1)"}}},
     {{"psgp_mix", kPsgPrimaryMix, "primary AY-3-8910 mixing level"},
      {"psgs_mix", kPsgSecondaryMix, "secondary AY-3-8910 mixing level"},
      {"k5289_mix", kWaveMix, "0005289 mixing level"},
      {"pcm_mix", kPcmMix, "VLM5030 mixing level"},
      {"bubble_system", 0, "if non-zero, BUBBLE SYSTEM mode"},
      {"bubble_offset", kListedBubbleOffset, "offset for Z80 code in BUBBLE MEMORY"}}},
    {},
};

}  // namespace

SS_BOARD_FACTORY(Gx400Driver, kTag, kSubtypes, kRecords);

// The empty parentheses zero the buffers, so bytes that no file fills read as 0.
Gx400Driver::Gx400Driver()
    : ssBoardDriver(kCpuClock),
      code_(new uint8_t[kCodeSize]()),
      bubble_halves_(new uint8_t[kBubbleSize]()),
      bubble_(new uint8_t[kBubbleSize]()) {
  tick_ = OwnTimer(kTickId, kTickPeriod);
  frame_ = OwnTimer(kFrameId, kFramePeriod);
}

Gx400Driver::~Gx400Driver() {
  ssKonamiReleasePorts(ports_);
}

// The code and wave tables through the usual regions; each bubble item into
// the half that bit 0 of its offset names, from the half's start.
bool Gx400Driver::LoadFiles(ssIfDriverConfig* config) {
  const ssBoardRegion regions[] = {
      {"code", code_.get(), kCodeSize, false},
      {"wave0", wave_rom_[0], kWaveSize, true},
      {"wave1", wave_rom_[1], kWaveSize, true},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;
  // A null config or one of another type gives null here: there is no item list to search, and the
  // load still succeeds without bubble data.
  auto* entry = dynamic_cast<ssDriverConfig*>(config);
  if (!entry) return true;
  auto zip = std::make_unique<ssUnZip>();
  zip->Open(entry->archive);
  for (const ssRomEntry& item : entry->roms) {
    if (item.type != "bubble") continue;
    uint8_t* half = bubble_halves_.get() + ((item.offset & 1) ? kBubbleHalf : 0);
    const int32_t got = zip->ReadFile(item.file, half, kBubbleHalf, 0, item.crc32);
    ssBoardWarnMember(*this, item, got, kBubbleHalf);
    // One item that yields data is enough; a half that got nothing stays zero.
    if (got > 0) bubble_loaded_ = true;
  }
  zip->Close();
  // Joined after the loop so that the items may come in either order. Byte m of the first half
  // goes to 2m and that of the second to 2m + 1: m = 3 fills 6 and 7.
  for (size_t m = 0; m < kBubbleHalf; ++m) {
    bubble_[2 * m] = bubble_halves_[m];
    bubble_[2 * m + 1] = bubble_halves_[kBubbleHalf + m];
  }
  return true;
}

bool Gx400Driver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const int psgp_mix = ssBoardOptionOr(config, "psgp_mix", kPsgPrimaryMix);
  const int psgs_mix = ssBoardOptionOr(config, "psgs_mix", kPsgSecondaryMix);
  const int wave_mix = ssBoardOptionOr(config, "k5289_mix", kWaveMix);
  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", kPcmMix);
  bubble_system_ = ssBoardOptionOr(config, "bubble_system", 0) != 0;
  bubble_offset_ = ssBoardOptionOr(config, "bubble_offset", 0);
  ssBoardDescribe(task.GetDriverInfo(), bubble_system_ ? "BUBBLE SYSTEM" : "GX400", driver_cpu::kZ80, driver_cpu::kNone, "AY-3-8910 x2", "0005289", bubble_system_ ? "VLM5030" : "");
  if (!LoadFiles(config)) return false;

  vector_ = 0xFF;
  cpu_.Init(&z80_info, &Gx400Driver::AcknowledgeIrq);
  MapMemory();
  ssKonamiStartZ80(cpu_, ports_);
  opened_ = true;

  psg_[0] = Own(ssAY8910::Create(0, 1, 1, task.GetChipSettings()));
  psg_[0]->Init(kPsgClock, task.GetSettings().effective_sampling_rate(), 0, 0);
  psg_[0]->SetPortReadHandler(0, &Gx400Driver::SpeechStatus);
  ssKonamiAddChip(psg_[0], psgp_mix);
  psg_[1] = Own(ssAY8910::Create(0, 1, 2, task.GetChipSettings()));
  psg_[1]->Init(kPsgClock, task.GetSettings().effective_sampling_rate(), 0, 0);
  psg_[1]->SetPortWriteHandler(0, &Gx400Driver::WaveControl0);
  psg_[1]->SetPortWriteHandler(1, &Gx400Driver::WaveControl1);
  ssKonamiAddChip(psg_[1], psgs_mix);
  wave_ = Own(new ss005289());
  wave_->Init(kWaveClock, task.GetSettings().effective_sampling_rate(), wave_rom_[0], kWaveSize, wave_rom_[1],
              kWaveSize);
  ssKonamiAddChip(wave_, wave_mix);
  // The speech chip gets the same speech_ram_ that MapMemory puts at 0x8000, so its data is what
  // the program writes there. Outside this mode no speech chip is made, which is why the handlers
  // test speech_ before using it.
  if (bubble_system_) {
    speech_ = Own(new ssVLM5030());
    speech_->Init(kSpeechClock, task.GetSettings().effective_sampling_rate(), speech_ram_, kSpeechSize);
    ssKonamiAddChip(speech_, pcm_mix);
  }
  return true;
}

void Gx400Driver::MapMemory() {
  uint8_t* code = code_.get();
  cpumem_set_bus16_be();
  cpumem_map_fetch(0x0000, 0xFFFF, code);
  cpumem_map_read(0x0000, 0x7FFF, code);
  // Writes land in the same bytes that are fetched and read, so the program can run code that was
  // stored here, its own or MoveBubble's.
  cpumem_map_write(0x4000, 0x7FFF, code + 0x4000);
  cpumem_map_ram(0x8000, 0x87FF, speech_ram_);
  cpumem_install_write(0xA000, 0xAFFF, &Gx400Driver::PitchWrite);
  cpumem_install_write(0xC000, 0xCFFF, &Gx400Driver::PitchWrite);
  cpumem_install_read(0xE001, 0xEFFF, &Gx400Driver::ControlRead);
  cpumem_install_write(0xE000, 0xF007, &Gx400Driver::ControlWrite);
}

void Gx400Driver::OnTimer(int id) {
  if (id == kTickId) {
    ++ticks_;
    return;
  }
  if (id != kFrameId) return;
  if (bubble_system_) cpu_.PulseLine(CPU_INPUT_LINE_NMI);
  // Waits for the program's first SpeechStatus read and then runs once; bubble_moved_ bars a
  // second copy over RAM the program may have changed since.
  if (bubble_loaded_ && speech_polled_ && !bubble_moved_) MoveBubble();
}

// 0x3E00 bytes of the bubble image from the offset into RAM at 0x4000, the
// first byte then set to 1. Only bytes that lie inside the image are copied:
// an offset past 0x3C200 copies what is left, one outside the image nothing.
void Gx400Driver::MoveBubble() {
  // Set even if the offset lets nothing through, so the copy is not tried again on each frame.
  bubble_moved_ = true;
  uint8_t* target = code_.get() + kBubbleTarget;
  for (size_t i = 0; i < kBubbleCopy; ++i) {
    // The 64-bit sum cannot overflow, and a negative offset leaves the first bytes alone: with -2,
    // the first byte copied is bubble_[0], into target[2].
    const int64_t from = int64_t(bubble_offset_) + int64_t(i);
    if (from >= 0 && from < int64_t(kBubbleSize)) target[i] = bubble_[size_t(from)];
  }
  // Stored last, or the copy could overwrite it.
  target[0] = 1;
}

bool Gx400Driver::Play(int code) {
  ssKonamiPostCode(cpu_, latch_, code, vector_);
  return true;
}

bool Gx400Driver::Stop() { return Play(0); }

uint8_t Gx400Driver::SpeechStatus() {
  if (!instance_) return 0xD0;
  Gx400Driver& d = *instance_;
  d.speech_polled_ = true;
  const bool busy = d.speech_ && d.speech_->ReadBusy();
  // A busy speech chip adds bit 5 to the base value, and the tick count is ORed over it: with
  // ticks_ at 5, idle gives 0xD5 and busy 0xF5.
  return static_cast<uint8_t>((busy ? 0xF0 : 0xD0) | (d.ticks_ & 0xFF));
}

void Gx400Driver::WaveControl0(uint8_t value) {
  if (instance_) instance_->wave_->WriteControl(0, value);
}

void Gx400Driver::WaveControl1(uint8_t value) {
  if (instance_) instance_->wave_->WriteControl(1, value);
}

void Gx400Driver::PitchWrite(uint32_t address, uint32_t) {
  if (!instance_) return;
  const int channel = (address & 0xF000) == 0xC000 ? 1 : 0;
  // The data is in the address, and the written value is ignored. The low 12 bits are taken from
  // 4096, so the period runs from 1 to 4096: a write to 0xA123 gives channel 0 the period 4096 -
  // 291 = 3805.
  instance_->wave_->SetLatchedPeriod(channel, 4096 - (address & 0xFFF));
}

uint32_t Gx400Driver::ControlRead(uint32_t address) {
  if (!instance_) return 0xFF;
  Gx400Driver& d = *instance_;
  switch (static_cast<uint16_t>(address)) {
    case 0xE001: return ssKonamiTakeLatch(d.cpu_, d.latch_, false);
    case 0xE086: return d.psg_[0]->Read();
    case 0xE205: return d.psg_[1]->Read();
    default: return 0xFF;
  }
}

void Gx400Driver::ControlWrite(uint32_t address, uint32_t value) {
  if (!instance_) return;
  Gx400Driver& d = *instance_;
  const uint16_t a = static_cast<uint16_t>(address);
  const uint8_t v = static_cast<uint8_t>(value);
  // The speech chip answers where the low three address bits are 0, and none of the addresses in
  // the switch below end that way, so a write takes one of the two paths at most.
  if (d.speech_ && (a & 0xF007) == 0xE000) {
    if (a == 0xE000 || (a & 0x08)) d.speech_->WriteData(v);
    // Address bits, not the value, carry the control lines: 0xE020 raises start, 0xE040 raises
    // reset, and 0xE008 sends the value as data with both low.
    d.speech_->SetStart((a >> 5) & 1);
    d.speech_->SetReset((a >> 6) & 1);
  }
  switch (a) {
    case 0xE003: d.wave_->Trigger(0); break;
    case 0xE004: d.wave_->Trigger(1); break;
    case 0xE005: d.psg_[1]->Write(0, v); break;
    case 0xE006: d.psg_[0]->Write(0, v); break;
    case 0xE106: d.psg_[0]->Write(1, v); break;
    case 0xE405: d.psg_[1]->Write(1, v); break;
    default: break;
  }
}

int Gx400Driver::AcknowledgeIrq(int line) {
  return instance_ ? instance_->cpu_.AcknowledgeHold(line, instance_->vector_) : 0xFF;
}
