/*
 * Runs a Z80 sound program against a YM2151 and a set of latched ports, with every interrupt
 * source folded into one vector byte. Play and the YM2151 timers clear bits in that byte, and port
 * writes or the chip's release set them again; SetVector keeps the processor's line in step with
 * it. Open builds the Z80 memory image, connects the chip and the optional S98 log, and then runs
 * the program through its start-up. The log has to exist before that run for the start-up's
 * register writes to reach it.
 */
#include "drivers/irem/irem_m72_driver.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "archive/unzip.h"
#include "core/s98_writer.h"
#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/chip_engine.h"
#include "sound/fm/ym2151.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "irem";
// The order matches the Variant enum: position 0 is kM72 and position 1 is kRType.
constexpr const char* kSubtypes[] = {"m72", "rtype"};

const ssDriverTypeRecord kRecords[] = {
    {
        kTag,
        "m72",
        {"IREM M-72 SYSTEM"},
        {{"code", "program code", {"offset means even(0) or odd(1)"}}, {"pcm", "sample data"}},
        {
            {"opm_mix", 192, "YM2151 mixing level"},
            {"transfer", 1, "if 1, transrate image from main to sub", {"if 0, use program code as sound CPU directly"}},
            {"z80_offset", 0, "offset of sound CPU image"},
            {"z80_size", 65536, "size of sound CPU image"},
            {"startup_cd", -1, "startup send code"},
        },
    },
    {
        kTag,
        "rtype",
        {"R-TYPE"},
        {{"code", "program code"}, {"pcm", "sample data"}},
        {
            {"opm_mix", 192, "YM2151 mixing level"},
            {"startup_cd", -1, "startup send code"},
        },
    },
    {},
};

constexpr int kS98TickId = 4;
constexpr int kOpmMix = 192;
// The boot of an M72 image: one RST 20h taken before the first code.
constexpr uint8_t kBootVector = 0xE7;
constexpr int kBootVectorCycles = 100;
// The sample pointer counts bytes of the sample ROM; the address ports set
// it in steps of 32 bytes.
constexpr uint32_t kSampleStep = 32;
constexpr uint32_t kSamplePointerMask = 0x1FFFFF;  // 0xFFFF x 32 and what 0x82 adds

}  // namespace

SS_BOARD_FACTORY_INDEXED(IremM72Driver, kTag, kSubtypes, kRecords, 0);

IremM72Driver::IremM72Driver(int variant) : ssBoardDriver(kCpuClock), variant_(variant) {
  opm_ = Own(ssYM2151::Create(kBoardFmTimerA, kBoardFmTimerB, 1, SS_ENGINE_SETTING, ssTaskChipSettings()));
}

IremM72Driver::~IremM72Driver() {
  if (s98_) s98_->Close();
}

bool IremM72Driver::LoadImages(ssIfDriverConfig* config, int transfer, int z80_offset, int z80_size) {
  // The two program ROMs: the even bytes of the main program's words and the
  // odd ones. An item's offset only says which half it fills.
  std::vector<uint8_t> halves(2 * kHalfSize, 0);
  // Collects the outcome of each item, so that one bad file does not end the loop; the verdict
  // comes from ProgramLoaded below.
  ssBoardLoadReport report(*this);
  auto zip = std::make_unique<ssUnZip>();
  if (!report.OpenArchives(config, *zip)) return false;
  for (const ssRomEntry& item : static_cast<ssDriverConfig*>(config)->roms) {
    if (item.type == "code") {
      uint8_t* half = halves.data() + ((item.offset & 1) ? kHalfSize : 0);
      report.Note(item, zip->ReadFile(item.file, half, kHalfSize, 0, item.crc32), kHalfSize, true);
    } else if (item.type == "pcm") {
      // Checked before the offset is added to pcm_, so the pointer stays inside the array. An item
      // at 0x30000 may fill at most 0x10000 bytes.
      if (item.offset < 0 || item.offset >= kPcmSize) {
        report.NoteOutside(item, "pcm");
        continue;
      }
      const size_t room = static_cast<size_t>(kPcmSize - item.offset);
      report.Note(item, zip->ReadFile(item.file, pcm_ + item.offset, room, 0, item.crc32), room);
    }
  }
  zip->Close();
  if (!report.ProgramLoaded()) return false;

  if (variant_ == kRType || transfer == 0) {
    // The direct case takes the first 64 KB of the even half, so a program item with an odd offset
    // does not reach the Z80 here.
    std::copy_n(halves.begin(), kMemorySize, memory_);
    return true;
  }
  // The main program's copy: Z80 byte 2i from the even half, 2i + 1 from the
  // odd one. The title's offset and size are bounded by both ROMs and by the
  // Z80's memory.
  const int start = z80_offset / 2;
  // Halving turns byte positions into word positions: offset 0x10000 and size 65536 give start
  // 0x8000 and count 0x8000. An odd offset or size is rounded down.
  int count = z80_size / 2;
  // A window outside the ROMs still counts as loaded, with the Z80 memory left at zero.
  if (start < 0 || start >= kHalfSize || count <= 0) return true;
  count = std::min({count, kHalfSize - start, kMemorySize / 2});
  // With start at 0x8000, Z80 address 0 comes from byte 0x8000 of the even ROM and address 1 from
  // byte 0x8000 of the odd one.
  for (int i = 0; i < count; ++i) {
    memory_[2 * i] = halves[static_cast<size_t>(start + i)];
    memory_[2 * i + 1] = halves[static_cast<size_t>(kHalfSize + start + i)];
  }
  return true;
}

bool IremM72Driver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const ssSettings& settings = task.GetSettings();
  ssBoardDescribe(task.GetDriverInfo(), variant_ == kRType ? "R-TYPE" : "IREM M72", driver_cpu::kZ80, driver_cpu::kNone, "YM2151");
  // R-Type's program has a ROM of its own: the copy's options do not apply.
  const bool copies = variant_ == kM72;
  const int transfer = copies ? ssBoardOptionOr(config, "transfer", 1) : 0;
  // The copy's window lies inside the ROMs' words and the Z80's memory.
  const int z80_offset = copies ? ssBoardOption(*this, config, "z80_offset", 0, 0, 2 * kHalfSize - 2) : 0;
  const int z80_size = copies ? ssBoardOption(*this, config, "z80_size", 65536, 2, kMemorySize) : 0;
  const int opm_mix = ssBoardOptionOr(config, "opm_mix", kOpmMix);
  const int startup_cd = ssBoardOptionOr(config, "startup_cd", -1);
  const int gain_fm = ssBoardOptionOr(config, "romeo_ym2151_gain_fm", settings.romeo_ym2151_gain_fm);

  if (!LoadImages(config, transfer, z80_offset, z80_size)) return false;

  cpu_.Init(&z80_info, &IremM72Driver::AcknowledgeIrq);
  cpumem_set_bus16_be();
  cpumem_map_code_ram(0x0000, 0xFFFF, memory_);
  cpumem_set_port_read(&IremM72Driver::PortRead);
  cpumem_set_port_write(&IremM72Driver::PortWrite);
  StartCpu();

  opm_->Init(kOpmClock, task.GetSettings().effective_sampling_rate());
  opm_->SetIrqTarget(this, kBoardFmIrqRelease);
  opm_->SetVolume(0, 0, opm_mix);
  opm_->SetRealChipFmGain(gain_fm);
  task.AddChip(opm_);

  if (settings.s98enable) {
    s98_ = Own(new S98Writer(kS98TickId, 10, 1000));
    s98_->AddDevice(S98Writer::kYM2151, static_cast<int32_t>(kOpmClock), 0, 0);
    auto* entry = dynamic_cast<ssDriverConfig*>(config);
    s98_->Open(entry ? entry->archive : std::string("m72"));
  }

  // One emulated second lets the program finish its start-up before an interrupt is offered by the
  // code below.
  cpu_.Execute(static_cast<int>(kCpuClock));
  if (variant_ == kM72) {
    SetVector(kBootVector);
    cpu_.Execute(kBootVectorCycles);
    // The boot byte also has bit 3 clear, which no source ever sets: releasing both sources would
    // give 0xF7, not 0xFF. Without this reset the line would stay asserted.
    SetVector(kVectorIdle);
  }
  // The unsigned cast turns the default of -1 into a huge number, so one comparison accepts 0 to
  // 255 and skips the rest.
  if (static_cast<unsigned>(startup_cd) <= 0xFF) {
    Play(startup_cd);
    cpu_.Execute(static_cast<int>(kCpuClock));
  }
  return true;
}

void IremM72Driver::OnTimer(int id) {
  switch (id) {
    case kBoardFmTimerA:
      status_ |= 0x01;
      opm_->OnTimerA();
      // Clearing just this source's bit keeps a waiting code pending. From idle the byte becomes
      // 0xEF, which is RST 28h; with a code waiting as well it is 0xCF, RST 08h.
      SetVector(vector_ & ~kVectorOpm);
      break;
    case kBoardFmTimerB:
      status_ |= 0x02;
      opm_->OnTimerB();
      SetVector(vector_ & ~kVectorOpm);
      break;
    case kBoardFmIrqRelease:
      SetVector(vector_ | kVectorOpm);
      break;
    default:
      break;
  }
}

bool IremM72Driver::Play(int code) {
  const uint8_t c = static_cast<uint8_t>(code);
  // The code is placed on three ports, so a program may fetch it from whichever it uses. A code
  // alone gives the vector 0xDF, RST 18h.
  ports_[0x02] = ports_[0x42] = ports_[0x80] = c;
  SetVector(vector_ & ~kVectorCode);
  if (s98_) {
    s98_->Start();
    log_started_ = true;
  }
  return true;
}

bool IremM72Driver::Stop() {
  if (s98_ && log_started_) {
    s98_->Close();
    log_started_ = false;
  }
  // The stop request is an ordinary sound code and differs between the two programs.
  return Play(variant_ == kRType ? 0x00 : 0x20);
}

void IremM72Driver::SetVector(uint8_t vector) {
  vector_ = vector;
  cpu_.SetLine(0, vector_ == kVectorIdle ? CPU_LINE_CLEAR : CPU_LINE_ASSERT);
}

void IremM72Driver::SetSampleAddress(uint16_t address) {
  sample_address_ = address;
  // Writing either address half recomputes the pointer and drops earlier single steps. Address
  // 0x1234 gives 0x24680.
  sample_pointer_ = uint32_t{address} * kSampleStep;
}

uint8_t IremM72Driver::ReadPort(uint8_t port) {
  switch (port) {
    case 0x01:
    case 0x41:
      // The status comes from the driver's own overflow bits, not from the chip.
      return status_;
    case 0x84:
      // The ROM's address lines stop at 256 KB: a pointer past it reads the
      // ROM again from its start.
      return pcm_[sample_pointer_ % kPcmSize];
    default:
      // Other ports return the last byte stored there, by the program or by Play.
      return ports_[port];
  }
}

void IremM72Driver::WritePort(uint8_t port, uint8_t value) {
  switch (port) {
    case 0x00:
    case 0x40:
      register_latch_ = value;
      opm_->Write(port, value);
      if (s98_) s98_->Write(0, 0, value);
      break;
    case 0x01:
    case 0x41:
      opm_->Write(port, value);
      if (s98_) s98_->Write(0, 1, value);
      // Register 0x14 holds the timer control: bits 4 and 5 of the data reset the overflow flags
      // of timers A and B. The latch remembers which register this data byte belongs to.
      if (register_latch_ == 0x14) {
        if (value & 0x10) status_ &= ~0x01;
        if (value & 0x20) status_ &= ~0x02;
      }
      break;
    case 0x06:
    case 0x42:
    case 0x83:
      // Any of these writes acknowledges the code. The YM2151 bit is untouched, so the line stays
      // asserted while the chip still asks.
      SetVector(vector_ | kVectorCode);
      break;
    case 0x10:
    case 0x80:
      SetSampleAddress(static_cast<uint16_t>((sample_address_ & 0xFF00) | value));
      break;
    case 0x13:
    case 0x81:
      SetSampleAddress(static_cast<uint16_t>((value << 8) | (sample_address_ & 0xFF)));
      break;
    case 0x82:
      // Reading 0x84 does not move the pointer; the program steps it by writing here.
      sample_pointer_ = (sample_pointer_ + 1) & kSamplePointerMask;
      if (sample_pointer_ == kPcmSize) sample_pointer_ = 0;
      break;
    default:
      break;
  }
  // The value is stored even for ports with an action, so a write to 0x42 or 0x80 replaces the
  // code Play left there.
  ports_[port] = value;
}

uint8_t IremM72Driver::PortRead(uint16_t port) {
  // The Z80 puts a register on the upper half of the port address, so only the low byte selects a
  // port: 0x1284 is port 0x84.
  return instance_ ? instance_->ReadPort(static_cast<uint8_t>(port)) : 0xFF;
}

void IremM72Driver::PortWrite(uint16_t port, uint8_t value) {
  if (instance_) instance_->WritePort(static_cast<uint8_t>(port), value);
}

// Acknowledging clears nothing. A source stays pending until its own release sets its bit.
int IremM72Driver::AcknowledgeIrq(int) { return instance_ ? instance_->vector_ : kVectorIdle; }
