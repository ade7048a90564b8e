/*
 * Drives four sound boards, told apart by a subtype number that indexes the board table and steers
 * the branches below. Open loads the images, maps memory, creates the FM chip, hands the MSM6295s
 * their windows and runs the Z80 through its start-up. After that a command goes from Play into
 * ports_, an NMI calls the program to read it back through PortRead, and the program's port writes
 * bank ROM or drive the chips. FM timer events raise the Z80's interrupt line and a separate
 * release event lowers it.
 */
#include "drivers/banpresto/airgallet_driver.h"

#include <cstring>
#include <iterator>
#include <string>

#include "core/s98_writer.h"
#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2151.h"
#include "sound/fm/ym2203.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kBanpresto = "banpresto";
constexpr const char* kMarble = "marble";
// Subtype numbers under each tag.
constexpr const char* kBanprestoSubtypes[] = {"agallet", "mazinger", "metmqstr"};
// Runs parallel to kBanprestoSubtypes, entry by entry. The numbers skip 3, which belongs to the
// board under the other tag.
constexpr int kBanprestoNumbers[] = {AirGalletDriver::kAgallet, AirGalletDriver::kMazinger,
                                     AirGalletDriver::kMetmqstr};
constexpr const char* kMarbleSubtypes[] = {"hotdogst"};

// Both tags are registered with this one table, since a board's row names its own tag. Open
// repeats the default levels as literals, so a level changed here has to be changed there too.
const ssDriverTypeRecord kRecords[] = {
    {
        kBanpresto,
        "agallet",
        {"AIR GALLET", "SAILOR MOON"},
        {{"code", "program code"}, {"pcm1", "PCM data for MSM6295 #0"}, {"pcm2", "PCM data for MSM6295 #1"}},
        {{"opm_mix", 128, "YM2151 mixing level"},
         {"pcm1_mix", 304, "MSM6295 #0 mixing level"},
         {"pcm2_mix", 304, "MSM6295 #1 mixing level"}},
    },
    {
        kBanpresto,
        "metmqstr",
        {"ONI", "METAMOQESTER"},
        {{"code", "program code"}, {"pcm1", "PCM data for MSM6295 #0"}, {"pcm2", "PCM data for MSM6295 #1"}},
        {{"opm_mix", 104, "YM2151 mixing level"},
         {"pcm1_mix", 84, "MSM6295 #0 mixing level"},
         {"pcm2_mix", 84, "MSM6295 #1 mixing level"}},
    },
    {
        kBanpresto,
        "mazinger",
        {"MAZINGER Z"},
        {{"code", "program code"}, {"pcm", "PCM data for MSM6295"}},
        {{"opn_mix", 192, "YM2203 mixing level"},
         {"ssg_mix", 130, "YM2203(SSG) mixing level"},
         {"pcm_mix", 512, "MSM6295 mixing level"}},
    },
    {
        kMarble,
        "hotdogst",
        {"HOTDOG STORM"},
        {{"code", "program code"}, {"pcm", "PCM data for MSM6295"}},
        {{"opn_mix", 192, "YM2203 mixing level"},
         {"ssg_mix", 130, "YM2203(SSG) mixing level"},
         {"pcm_mix", 272, "MSM6295 mixing level"}},
    },
    {},
};

// By subtype number - 1.
constexpr AirGalletDriver::Board kBoards[] = {
    {"AIR GALLET", "YM2151", "MSM6295 x2", 8000000, true, 2, 16000, 0x2A},
    {"MAZINGER Z", "YM2203", "MSM6295", 4000000, false, 1, 8000, 0x12},
    {"HOTDOG STORM", "YM2203", "MSM6295", 4000000, false, 1, 15151, 0x6D00},
    {"ONI", "YM2151", "MSM6295 x2", 8000000, true, 2, 16000, 0x100},
};

// metmqstr: the pair sent before songs 0x101-0x10D, by the code's low four
// bits (port 0x40 value, port 0x30 value).
constexpr uint8_t kPreSongPairs[14][2] = {
    {0, 0},    {3, 0xE0}, {3, 0xF5}, {3, 0xC0}, {3, 0xA8}, {3, 0x48}, {3, 0xB0},
    {3, 0xC0}, {3, 0x70}, {3, 0x70}, {3, 0x70}, {3, 0x80}, {3, 0x50}, {3, 0xB0},
};

// The boot's sends (port 0x40, port 0x30) after four seconds of start-up.
constexpr uint8_t kMetmqstrBoot[3][2] = {{1, 0}, {3, 0}, {4, 0xF8}};
constexpr uint8_t kMazingerBoot[3] = {0x55, 0xFF, 0xFE};

constexpr int kBootSeconds = 4;

}  // namespace

void AirGalletDriver::Register(ssDriverRegistry& registry) {
  registry.Register(kBanpresto, &AirGalletDriver::Create, kRecords);
  registry.Register(kMarble, &AirGalletDriver::Create, kRecords);
}

ssSoundDriver* AirGalletDriver::Create(ssIfDriverConfig* config) {
  int subtype = 0;
  const int b = ssBoardMatchSubtype(config, kBanpresto, kBanprestoSubtypes, std::size(kBanprestoSubtypes));
  if (b >= 0) subtype = kBanprestoNumbers[b];
  else if (ssBoardMatchSubtype(config, kMarble, kMarbleSubtypes, std::size(kMarbleSubtypes)) >= 0)
    subtype = kHotdogst;
  if (subtype == 0) return nullptr;
  return ssCreateDriverOnce(instance_, [&] { return new AirGalletDriver(subtype); });
}

AirGalletDriver::AirGalletDriver(int subtype) : ssBoardDriver(0.0), subtype_(subtype) {
  // ReadPort returns stored values for ports with no chip behind them, so such a port reads as
  // 0xFF until something is written to it.
  std::memset(ports_, 0xFF, sizeof(ports_));
  // Both chips are created whatever the board, but Open initialises and adds to the task only the
  // first oki_count of them.
  oki_[0] = Own(new ssMSM6295());
  oki_[1] = Own(new ssMSM6295());
}

AirGalletDriver::~AirGalletDriver() {
  if (s98_) s98_->Close();
  // From here on PortRead returns 0xFF and PortWrite does nothing.
  instance_ = nullptr;
}

const AirGalletDriver::Board& AirGalletDriver::GetBoard() const { return kBoards[subtype_ - 1]; }

// ram_ is laid out by Z80 address. On Air Gallet a byte written at 0xC010 is also read at 0xE010,
// while Mazinger Z and Oni have 16 KB of separate cells from 0xC000.
void AirGalletDriver::MapRam() {
  switch (subtype_) {
    case kAgallet:  // two windows on the same 8 KB
      cpumem_map_ram(0xC000, 0xDFFF, ram_ + 0xE000);
      cpumem_map_ram(0xE000, 0xFFFF, ram_ + 0xE000);
      break;
    case kHotdogst:
      cpumem_map_ram(0xE000, 0xFFFF, ram_ + 0xE000);
      break;
    default:
      cpumem_map_ram(0xC000, 0xFFFF, ram_ + 0xC000);
      break;
  }
}

bool AirGalletDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const ssSettings& settings = task.GetSettings();
  const Board& board = GetBoard();
  ssDriverInfo* info = task.GetDriverInfo();
  if (info) info->SetCpus(driver_cpu::kZ80, driver_cpu::kNone);

  // The regions of the board's row: "pcm1" and "pcm2" on the two-chip
  // boards, "pcm" on the others; each goes after its chip's window.
  const ssBoardRegion two_chips[] = {
      {"code", code_, sizeof(code_), false},
      {"pcm1", samples_[0] + kWindowSize, kSampleRomSize, false},
      {"pcm2", samples_[1] + kWindowSize, kSampleRomSize, false},
  };
  const ssBoardRegion one_chip[] = {
      {"code", code_, sizeof(code_), false},
      {"pcm", samples_[0] + kWindowSize, kSampleRomSize, false},
  };
  const bool loaded = board.oki_count == 2
                          ? ssBoardLoadRegions(*this, config, two_chips, std::size(two_chips), ssBoardErrorStyle::kLenient)
                          : ssBoardLoadRegions(*this, config, one_chip, std::size(one_chip), ssBoardErrorStyle::kLenient);
  if (!loaded) return false;

  cpu_.Init(&z80_info, &cpu_irq_ack_ff);
  cpumem_set_bus16_be();
  // Until the program writes port 0x00, 0x4000-0x7FFF shows the image's second 16 KB, the same as
  // bank 1.
  cpumem_map_rom(0x0000, 0x7FFF, code_);
  MapRam();
  cpumem_set_port_read(&AirGalletDriver::PortRead);
  cpumem_set_port_write(&AirGalletDriver::PortWrite);
  StartCpu();
  cpu_clock_ = board.cpu_clock;

  const bool logged = subtype_ == kMazinger || subtype_ == kHotdogst;
  if (logged && settings.s98enable) {
    s98_ = Own(new S98Writer(kS98TickId, 10, 1000));
    s98_->AddDevice(S98Writer::kYM2203, static_cast<int32_t>(kFmClock), 0, 0);
    // The cast yields null if the configuration is of another type; the log is then named after
    // the board title.
    auto* entry = dynamic_cast<ssDriverConfig*>(config);
    s98_->Open(entry ? entry->archive : std::string(board.title));
  }

  // The options of the board's own row: a one-chip board's level is
  // "pcm_mix", as its row lists it.
  int pcm_default = 304;
  if (subtype_ == kMazinger) pcm_default = 512;
  if (subtype_ == kHotdogst) pcm_default = 272;
  if (subtype_ == kMetmqstr) pcm_default = 84;
  int gain_fm = settings.romeo_ym2151_gain_fm, opm_mix = 0, opn_mix = 0, ssg_mix = 0;
  int pcm_mix[2] = {pcm_default, pcm_default};
  if (board.opm) {
    gain_fm = ssBoardOptionOr(config, "romeo_ym2151_gain_fm", settings.romeo_ym2151_gain_fm);
    opm_mix = ssBoardOptionOr(config, "opm_mix", subtype_ == kMetmqstr ? 104 : 128);
    pcm_mix[0] = ssBoardOptionOr(config, "pcm1_mix", pcm_default);
    pcm_mix[1] = ssBoardOptionOr(config, "pcm2_mix", pcm_default);
  } else {
    opn_mix = ssBoardOptionOr(config, "opn_mix", 192);
    ssg_mix = ssBoardOptionOr(config, "ssg_mix", 130);
    pcm_mix[0] = ssBoardOptionOr(config, "pcm_mix", pcm_default);
  }
  if (info) {
    info->SetChipNames(board.fm_name, board.pcm_name, "");
    info->SetTitle(board.title);
  }

  // Just one of opm_ and opn_ is created and the other stays null, so code that touches them has
  // to test the board or the pointer first.
  if (board.opm) {
    opm_ = Own(ssYM2151::Create(kFmTimerA, kFmTimerB, 1, SS_ENGINE_SETTING, task.GetChipSettings()));
    opm_->Init(kFmClock, task.GetSettings().effective_sampling_rate());
    opm_->SetIrqTarget(this, kFmIrqRelease);
    opm_->SetVolume(0, 0, opm_mix);
    opm_->SetRealChipFmGain(gain_fm);
    task.AddChip(opm_);
  } else {
    opn_ = Own(ssYM2203::Create(kFmTimerA, kFmTimerB, 1, true, false, SS_ENGINE_SETTING, task.GetChipSettings()));
    opn_->Init(kFmClock, task.GetSettings().effective_sampling_rate());
    opn_->SetIrqTarget(this, kFmIrqRelease);
    opn_->SetVolume(0, 0, opn_mix);
    opn_->SetVolume(1, 0, ssg_mix);
    task.AddChip(opn_);
  }
  if (subtype_ == kAgallet) {
    frame_timer_ = OwnTimer(kFrameTimerId, kFramePeriod);
  }

  for (int i = 0; i < board.oki_count; ++i) {
    // The chip gets the window alone, not the sample ROM stored behind it. Its own bank offset
    // stays 0 for all phrases; SelectSampleBank banks by replacing the window's contents, which
    // are zero until the first bank write.
    oki_[i]->Init(board.oki_rate, task.GetSettings().effective_sampling_rate(), samples_[i], kWindowSize);
    oki_[i]->SetBank(0, ssMSM6295::kPhrases - 1, 0);
    oki_[i]->SetRomMask(kWindowSize - 1);
    oki_[i]->SetVolume(0, 0, pcm_mix[i]);
    task.AddChip(oki_[i]);
  }

  // Four seconds of start-up, then what the main board sends after it.
  cpu_.Execute(kBootSeconds * cpu_clock_);
  if (subtype_ == kMazinger) {
    for (uint8_t v : kMazingerBoot) {
      ports_[0x30] = v;
      cpu_.PulseLine(CPU_INPUT_LINE_NMI);
      // The next byte overwrites port 0x30, so the program needs time to read this one: 1000
      // cycles, 0.25 ms at 4 MHz.
      cpu_.Execute(kBootSendCycles);
    }
  } else if (subtype_ == kMetmqstr) {
    for (const auto& pair : kMetmqstrBoot) {
      Send(pair[0], pair[1]);
      cpu_.Execute(kBootSendCycles);
    }
  }
  return true;
}

void AirGalletDriver::Update(double step_seconds, double) {
  cpu_.RunFor(step_seconds, cpu_clock_);
}

void AirGalletDriver::OnTimer(int id) {
  switch (id) {
    case kFrameTimerId:
      // The main board's empty command of every frame, held back while a
      // code waits to be read.
      if (subtype_ == kAgallet && !pending_) Send(0, 0);
      break;
    case kFmTimerA:
      // Only the YM2151 is told of its timer; with a YM2203 the event does no more than raise the
      // line. The line stays raised until the kFmIrqRelease event.
      if (opm_) opm_->OnTimerA();
      cpu_.SetLine(0, CPU_LINE_ASSERT);
      break;
    case kFmTimerB:
      if (opm_) opm_->OnTimerB();
      cpu_.SetLine(0, CPU_LINE_ASSERT);
      break;
    case kFmIrqRelease:
      cpu_.SetLine(0, CPU_LINE_CLEAR);
      break;
    default:
      break;
  }
}

void AirGalletDriver::Send(uint8_t port40, uint8_t port30) {
  ports_[0x40] = port40;
  ports_[0x30] = port30;
  cpu_.PulseLine(CPU_INPUT_LINE_NMI);
}

// Code 0x105 sends 1 and 0, then row 5's pair 3 and 0x48, then 0x01 and 0x05, on ports 0x40 and
// 0x30 in that order. The 2000-cycle runs, 0.25 ms at 8 MHz, give the program time to take each
// pair before the next replaces it. Other codes, the stop code 0x100 among them, go out alone, so
// the table index stays within 1 to 13.
void AirGalletDriver::PlayMetmqstr(int code) {
  const int song = code & 0x0F;
  if (code >= 0x101 && code <= 0x10D) {
    Send(1, 0);
    cpu_.Execute(kPreSongCycles);
    Send(kPreSongPairs[song][0], kPreSongPairs[song][1]);
    cpu_.Execute(kPreSongCycles);
  }
  Send(static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code));
}

bool AirGalletDriver::Play(int code) {
  switch (subtype_) {
    case kAgallet:
      // Holds back the frame timer's empty command, which would overwrite both ports, until the
      // program reads port 0x40. It is set before the NMI so that the read cannot come first.
      pending_ = 1;
      Send(static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code));
      break;
    case kMazinger:
      ports_[0x30] = static_cast<uint8_t>(code);
      if (s98_) s98_->Start();
      cpu_.PulseLine(CPU_INPUT_LINE_NMI);
      break;
    case kHotdogst:
      // Hotdog Storm takes the high byte on port 0x30.
      Send(static_cast<uint8_t>(code), static_cast<uint8_t>(code >> 8));
      if (s98_) s98_->Start();
      break;
    default:
      PlayMetmqstr(code);
      break;
  }
  return true;
}

bool AirGalletDriver::Stop() {
  if (s98_) s98_->Close();
  // The stop code takes the same route as a song: on Hotdog Storm 0x6D00 puts 0x6D on port 0x30
  // and 0 on port 0x40.
  return Play(GetBoard().stop_code);
}

void AirGalletDriver::SelectRomBank(uint8_t value) {
  int bank = 0;
  switch (subtype_) {
    case kAgallet:
      // Five bits give 32 banks of 16 KB, just the size of code_, so even the widest mask here
      // stays inside the image.
      bank = value & 0x1F;
      break;
    case kMetmqstr:
      // Values from 4 up are moved down by two, so 2 and 4 both select bank 2, and 6 selects bank
      // 4.
      bank = (value < 4 ? value : value - 2) & 0x0F;
      break;
    case kMazinger:
      bank = value & 7;
      break;
    default:
      bank = value & 0x0F;
      break;
  }
  const uint8_t* rom = code_ + size_t(bank) * 0x4000;
  cpumem_map_rom(0x4000, 0x7FFF, rom);
}

// The window's two halves from 128 KB pages of the sample ROM; fields of at
// most four bits stay inside its 16 pages.
void AirGalletDriver::SelectSampleBank(int chip, int low, int high) {
  // Low 2 and high 5 copy ROM offsets 0x40000 and 0xA0000 to window offsets 0 and 0x20000.
  // Copying, rather than moving a pointer, keeps the area address given to the chip in Open valid.
  uint8_t* area = samples_[chip];
  const uint8_t* rom = area + kWindowSize;
  std::memcpy(area, rom + size_t(low & 0x0F) * kSampleBankSize, kSampleBankSize);
  std::memcpy(area + kSampleBankSize, rom + size_t(high & 0x0F) * kSampleBankSize, kSampleBankSize);
}

uint8_t AirGalletDriver::ReadPort(uint8_t port) {
  switch (subtype_) {
    case kAgallet:
    case kMetmqstr:
      switch (port) {
        case 0x20:
          return 0;
        case 0x40:
          // Reading port 0x40 marks the code as taken, so the frame timer may send again.
          pending_ = 0;
          return ports_[port];
        case 0x50:
        case 0x51:
          return opm_->Read(port & 1);
        case 0x60:
          return oki_[0]->ReadStatus();
        case 0x80:
          return oki_[1]->ReadStatus();
        default:
          return ports_[port];
      }
    case kMazinger:
      // Writes to the YM2203 use ports 0x50 and 0x51, but reads come from 0x52, whose low bit is 0
      // and so picks the chip's status.
      return port == 0x52 ? opn_->Read(port & 1) : ports_[port];
    default:
      switch (port) {
        case 0x50:
        case 0x51:
          return opn_->Read(port & 1);
        case 0x60:
          return oki_[0]->ReadStatus();
        default:
          return ports_[port];
      }
  }
}

void AirGalletDriver::WritePort(uint8_t port, uint8_t value) {
  ports_[port] = value;
  const bool opm_board = subtype_ == kAgallet || subtype_ == kMetmqstr;
  switch (port) {
    case 0x00:
      SelectRomBank(value);
      return;
    case 0x50:
    case 0x51:
      if (opm_board) {
        opm_->Write(port & 1, value);
      } else {
        opn_->Write(port & 1, value);
        if (s98_) s98_->Write(0, port & 1, value);
      }
      return;
    case 0x60:
      if (subtype_ != kMazinger) oki_[0]->Write(0, value);
      return;
    case 0x70:
      // The low field picks the window's lower half and the field from bit 4 the upper half: 0x52
      // selects pages 2 and 5 on Air Gallet. Narrower fields drop bits, so 0xA9 gives pages 1 and
      // 2 on Oni. Mazinger Z takes MSM6295 commands on this port and banks through 0x74.
      if (subtype_ == kAgallet) SelectSampleBank(0, value & 0x0F, value >> 4);
      if (subtype_ == kMetmqstr) SelectSampleBank(0, value & 7, (value >> 4) & 7);
      if (subtype_ == kHotdogst) SelectSampleBank(0, value & 3, (value >> 4) & 3);
      if (subtype_ == kMazinger) oki_[0]->Write(0, value);
      return;
    case 0x74:
      if (subtype_ == kMazinger) SelectSampleBank(0, value & 0x0F, value >> 4);
      return;
    case 0x80:
      if (opm_board) oki_[1]->Write(0, value);
      return;
    // The second chip's bank port is 0x90 on Oni and 0xC0 on Air Gallet; the one-chip boards bank
    // nothing through either.
    case 0x90:
      if (subtype_ == kMetmqstr) SelectSampleBank(1, value & 7, (value >> 4) & 7);
      return;
    case 0xC0:
      if (subtype_ == kAgallet) SelectSampleBank(1, value & 0x0F, value >> 4);
      return;
    default:
      return;
  }
}

uint8_t AirGalletDriver::PortRead(uint16_t port) {
  // The upper half of the port address is dropped, so 0x1240 and 0x40 are the same port.
  return instance_ ? instance_->ReadPort(static_cast<uint8_t>(port)) : 0xFF;
}

void AirGalletDriver::PortWrite(uint16_t port, uint8_t value) {
  if (instance_) instance_->WritePort(static_cast<uint8_t>(port), value);
}
