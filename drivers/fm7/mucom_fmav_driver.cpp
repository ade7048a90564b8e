/*
 * Runs the 6809 sound programs of five game forms, whose chips and step timer come from kForms.
 * Play posts a request in `mailbox_`; the program collects it at 0xFD80-0xFD85 and, by writing
 * there, has a part or song copied to the address in its Y register. Its chip accesses pass
 * through `data_latch_` and the command slots to the PSG, the OPN and the log. Interrupts are
 * single pulses from the step timer or the OPN's timers, with no status register behind them. Open
 * loads the files before it starts the processor, since the reset takes its vector from the loaded
 * memory.
 */
#include "drivers/fm7/mucom_fmav_driver.h"

#include <algorithm>
#include <cstring>

#include "archive/unzip.h"
#include "core/s98_writer.h"
#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m6809/m6809.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/ay8910.h"
#include "sound/chips/chip_engine.h"
#include "sound/fm/ym2203.h"
#include "titles/driver_config.h"
#include "drivers/base/board_sound_driver.h"

namespace {

#define MUCOM_FILES \
  {{"code", "main memory"}, {"prog", "driver program"}, {"bgm", "BGM data", {"offset means BGM number"}}}
#define MUCOM_OPN_OPTIONS {"opn_mix", 256, "YM2203 mixing level"}, {"ssg_mix", 136, "YM2203 SSG mixing level"}
#define MUCOM_PSG_OPTIONS {"psg_mix", 80, "AY-3-8910 PSG mixing level"}

const ssDriverTypeRecord kRecords[] = {
    {"mucomfm", "ys", {"Ys (FM-7,SSG)"}, MUCOM_FILES, {MUCOM_OPN_OPTIONS}},
    {"mucomfm", "ysav", {"Ys (FM-77AV)"}, MUCOM_FILES, {MUCOM_OPN_OPTIONS}},
    {"fm77av", "xanadu", {"XANADU (FM-77AV, OPN)"}, MUCOM_FILES, {{"opn_mix", 256, "YM2203 mixing level"}}},
    {"fm7", "xanadu", {"XANADU (FM-7, PSG)"}, {{"code", "main memory"}, {"prog", "driver program"}},
     {MUCOM_PSG_OPTIONS}},
    {"fm7", "xanadu2", {"XANADU scenarioII (FM-7, PSG)"}, MUCOM_FILES, {MUCOM_PSG_OPTIONS}},
    {},
};

#undef MUCOM_FILES
#undef MUCOM_OPN_OPTIONS
#undef MUCOM_PSG_OPTIONS

// (family, subtype) of each form, with its chips and step timer.
struct FormInfo {
  const char* family;
  const char* subtype;
  bool psg;
  bool opn;
  double step_period;  // 0: no step timer
  const char* board;
  const char* chips[2];
};
// Indexed by Form, which starts at 1, so the first row is blank and the order must follow the
// enum.
constexpr FormInfo kForms[] = {
    {},
    {"mucomfm", "ysav", false, true, 1.0 / 600.0, "MUCOM FM", {"YM2203", ""}},
    {"mucomfm", "ys", true, true, 1.0 / 240.0, "MUCOM FM", {"AY-3-8910", "YM2203"}},
    {"fm77av", "xanadu", false, true, 0.0, " - ", {"YM2203", ""}},
    {"fm7", "xanadu", true, false, 0.1736111111111111, " - ", {"AY-3-8910", ""}},
    {"fm7", "xanadu2", true, false, 0.0020345052083333335, " - ", {"AY-3-8910", ""}},
};

// Everything from here up goes through Read and Write, so their default cases must behave as plain
// memory.
constexpr uint16_t kHandlerStart = 0xF000;
enum : uint8_t { kCmdData = 2, kCmdAddress = 3, kCmdRead = 1, kCmdStatus = 4 };

}  // namespace

void MucomFMAVDriver::Register(ssDriverRegistry& registry) {
  registry.Register("fm7", &MucomFMAVDriver::Create, kRecords);
  registry.Register("fm77av", &MucomFMAVDriver::Create, kRecords);
  registry.Register("mucomfm", &MucomFMAVDriver::Create, kRecords);
}

// Family and subtype are matched together because "xanadu" exists under both "fm77av" and "fm7". A
// configuration that fits no form yields null.
ssSoundDriver* MucomFMAVDriver::Create(ssIfDriverConfig* config) {
  for (int form = kYsAv; form <= kXanadu2; ++form) {
    const char* const subtype[] = {kForms[form].subtype};
    if (ssBoardMatchSubtype(config, kForms[form].family, subtype, 1) != 0) continue;
    return ssCreateDriverOnce(instance_, [&] { return new MucomFMAVDriver(static_cast<Form>(form)); });
  }
  return nullptr;
}

MucomFMAVDriver::MucomFMAVDriver(Form form)
    : Fm7Board(kClock),
      form_(form),
      song_present_(new uint8_t[kSongs]()),
      songs_(new uint8_t[kSongs * kSongSize]()),
      parts_(new uint8_t[kParts * kPartSize]()) {
  const FormInfo& f = kForms[form];
  if (f.psg) psg_ = Own(ssAY8910::Create(ssAY8910::kAY8910, SS_ENGINE_SETTING, 1, ssTaskChipSettings()));
  if (f.opn) opn_ = Own(ssYM2203::Create(kOpnTimerA, kOpnTimerB, 1, true, false, SS_ENGINE_SETTING, ssTaskChipSettings()));
  // kXanaduAv has no step timer and takes its interrupts from the OPN's timers.
  if (f.step_period > 0) {
    step_timer_ = OwnTimer(kStepTimerId, f.step_period);
  }
  // With two chips in the log, the PSG is added first and uses port 0, so the OPN's writes carry
  // 2. This has to agree with the AddDevice order in Open.
  if (form == kYs) opn_log_port_ = 2;
}

bool MucomFMAVDriver::LoadItems(ssIfDriverConfig* config) {
  ssUnZip zip;
  ssBoardLoadReport report(*this);
  if (!report.OpenArchives(config, zip)) return false;
  for (const ssRomEntry& item : static_cast<ssDriverConfig*>(config)->roms) {
    const uint32_t n = static_cast<uint32_t>(item.offset);
    uint8_t* target = nullptr;
    size_t room = 0;
    if (item.type == "code") {
      if (n >= 0x10000) {
        report.NoteOutside(item, "code", true);
        continue;
      }
      target = ram_.get() + n;
      room = 0x10000 - n;
    } else if (item.type == "prog") {
      // Parts and songs with a number out of range are skipped without a report, unlike "code"
      // items.
      if (n >= kParts) continue;
      target = parts_.get() + size_t(n) * kPartSize;
      room = kPartSize;
    } else if (item.type == "bgm") {
      if (n >= kSongs) continue;
      song_present_[n] = 1;
      target = songs_.get() + size_t(n) * kSongSize;
      room = kSongSize;
    } else {
      continue;
    }
    // Each file whole, cut at the end of its area. The files have no fixed
    // size: one that gave bytes is whole.
    const int32_t size = zip.GetFileSize(item.file, 0);
    // An empty or missing member is not read; its size of zero or below serves as the result to
    // report.
    const int32_t got = size > 0 ? zip.ReadFile(item.file, target, room, size, 0) : size;
    report.Note(item, got, got > 0 ? static_cast<size_t>(got) : room, item.type == "code");
  }
  zip.Close();
  return report.ProgramLoaded();
}

bool MucomFMAVDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const FormInfo& f = kForms[form_];
  ssBoardDescribe(task.GetDriverInfo(), f.board, driver_cpu::kM6809, driver_cpu::kNone, f.chips[0], f.chips[1]);
  // `fm_mix` wins over `opn_mix`, and 256 applies when neither is given.
  const int fm_mix = ssBoardOptionOr(config, "fm_mix", ssBoardOptionOr(config, "opn_mix", 256));
  const int psg_mix = ssBoardOptionOr(config, "psg_mix", 80);
  const int ssg_mix = ssBoardOptionOr(config, "ssg_mix", 136);
  const int gain = ssBoardOptionOr(config, "romeo_ym2203_gain_fm", task.GetSettings().romeo_ym2203_gain_fm);

  auto* entry = dynamic_cast<ssDriverConfig*>(config);
  const std::string archives = entry ? entry->archive : std::string();
  if (!LoadItems(config)) return false;
  // No start address is set afterwards, so the loaded files must supply the reset vector.
  StartFm7Cpu(kHandlerStart);

  if (psg_) {
    task.StartChip(psg_, psg_mix, kChipClock, 0, 0);
  }
  if (opn_) {
    opn_->Init(kChipClock, task.GetSettings().effective_sampling_rate());
    opn_->SetVolume(0, 0, fm_mix);
    opn_->SetVolume(1, 0, ssg_mix);
    opn_->SetRealChipFmGain(gain);
    task.AddChip(opn_);
  }
  if (task.GetSettings().s98enable) {
    s98_ = new S98Writer(kS98TickId, 10, 1000);
    if (psg_) s98_->AddDevice(S98Writer::kAY38910, kChipClock, 0, 0);
    if (opn_) s98_->AddDevice(S98Writer::kYM2203, kChipClock, 0, 0);
    s98_->Open(archives);
  }
  return true;
}

void MucomFMAVDriver::Pulse() {
  ++interrupts_;
  cpu_.PulseLine(M6809_IRQ_LINE);
}

void MucomFMAVDriver::OnTimer(int id) {
  // A stopped timer may still end the step it had bounded: it stays silent.
  if (id == kStepTimerId && form_ != kYsAv && step_timer_ && step_timer_->enabled) Pulse();
  // The only source of pulses for kYsAv, whose step timer expires without giving one.
  if (id == kOpnTimerA || id == kOpnTimerB) Pulse();
}

// Splits the code into part, song and selector: 0x3125 gives part 3, song 0x12 and selector 5.
// Bits 3 and 11 and those above 15 are dropped. A part can come out as high as 15 although only 8
// are stored, which the copy at 0xFD83 checks.
bool MucomFMAVDriver::Play(int code) {
  const auto c = static_cast<uint32_t>(code);
  mailbox_[0] = 1;
  mailbox_[1] = static_cast<uint8_t>((c >> 12) & 0x0F);
  mailbox_[2] = static_cast<uint8_t>((c >> 4) & 0x7F);
  mailbox_[3] = static_cast<uint8_t>(c & 0x07);
  if (s98_) s98_->Start();
  return true;
}

// Posts an ordinary request for part 0, song 0, selector 0; falling silent is left to the program.
bool MucomFMAVDriver::Stop() {
  if (s98_) s98_->Close();
  return Play(0);
}

void MucomFMAVDriver::Command(bool psg_port, uint8_t value) {
  // The two ports share the slots: a write into slot 0 acts on it and the
  // slot 1 value of the previous pair; one into slot 1 is only stored.
  const int slot = slot_;
  slots_[slot] = value;
  slot_ ^= 1;
  // Programs write a command and then 0. From the start, 3 selects the latched register, 0 fills
  // slot 1, 2 sends the latched data and 0 fills slot 1 again. A nonzero second value would block
  // the next command.
  if (slot != 0 || slots_[1] != 0) return;
  if (slots_[0] != kCmdAddress && slots_[0] != kCmdData) return;
  const int port = slots_[0] == kCmdAddress ? 0 : 1;
  // Without a PSG, commands on its port go to the OPN instead, so either port reaches a lone
  // YM2203. A command on the OPN port does nothing when there is no OPN.
  if (psg_port && psg_) {
    psg_->Write(port, data_latch_);
    if (s98_) s98_->Write(psg_log_port_, port, data_latch_);
  } else if (opn_) {
    opn_->Write(port, data_latch_);
    if (s98_) s98_->Write(opn_log_port_, port, data_latch_);
  }
}

// Y is taken from the processor at the moment of the write, so the program must load it first. The
// copy stops at the end of memory: with Y at 0xE000, a 0x4000 byte song is cut to 0x2000. It
// bypasses Write, so no register reacts even above 0xF000.
void MucomFMAVDriver::CopyToY(const uint8_t* source, size_t size) {
  const auto y = static_cast<uint16_t>(cpu_get_info(&m6809_info, CPU_INFO_REGISTER + M6809_Y).i);
  std::memcpy(ram_.get() + y, source, std::min(size, size_t(0x10000) - y));
}

void MucomFMAVDriver::Write(uint16_t address, uint8_t value) {
  switch (address) {
    // Gives up the rest of the processor's slice. Like the two copy ports, it returns before the
    // store below, so the memory under it keeps its value.
    case 0xFD81: cpu_.EndSlice(); return;
    case 0xFD83:
      if (mailbox_[1] < kParts) CopyToY(parts_.get() + size_t(mailbox_[1]) * kPartSize, kPartSize);
      return;
    // The song number has seven bits, so it stays below kSongs and needs no test; a song that was
    // not loaded copies as zeros.
    case 0xFD84: CopyToY(songs_.get() + size_t(mailbox_[2]) * kSongSize, kSongSize); return;
    default: break;
  }
  ram_[address] = value;
  switch (address) {
    case 0xFD0D: Command(true, value); break;
    case 0xFD15: Command(false, value); break;
    case 0xFD0E:
    case 0xFD16: data_latch_ = value; break;
    default: break;
  }
}

uint8_t MucomFMAVDriver::Read(uint16_t address) {
  switch (address) {
    case 0xFD0E:
      // Slot 0 keeps the last command, so reads give chip data until another command replaces it.
      // The register read is the one last selected in the chip.
      if (slots_[0] != kCmdRead) return 0xFF;
      // With both chips present, this port reads the PSG and 0xFD16 the OPN.
      if (psg_) return psg_->Read();
      return opn_ ? opn_->Read(1) : 0xFF;
    case 0xFD16:
      if (!opn_) return 0xFF;
      if (slots_[0] == kCmdRead) return opn_->Read(1);
      if (slots_[0] == kCmdStatus) return opn_->Read(0);
      return 0xFF;
    case 0xFD80: {
      const uint8_t flag = mailbox_[0];
      // Reading takes the request, so the program sees each one once; part, song and selector stay
      // readable.
      mailbox_[0] = 0;
      return flag;
    }
    case 0xFD82:
      // In kYs, fetching the part number also switches the step timer: part 5 stops it, and a
      // different part restarts it if stopped. The due time is set a full period ahead because the
      // old one may have passed during the stop.
      if (form_ == kYs && step_timer_) {
        if (mailbox_[1] == kSilentPart) {
          step_timer_->enabled = false;
        } else if (!step_timer_->enabled) {
          step_timer_->enabled = true;
          step_timer_->due = step_timer_->current + step_timer_->period;
        }
      }
      return mailbox_[1];
    case 0xFD85: return mailbox_[3];
    default: return ram_[address];
  }
}
