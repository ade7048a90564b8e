/*
 * Emulates a sound board whose own Z80 program makes the music while the host hands it one-byte
 * codes. Open loads program and samples, maps them, adds the chips to the sound task and lets the
 * program boot. SendCode stores a code in the Z80's memory and pulses the NMI; the program answers
 * through PortWrite and PortRead, which find the driver by instance_ and pass bytes to the chips.
 * FM timer expiries return through OnTimer as interrupts.
 */
#include "drivers/snk/snk68_driver.h"

#include <iterator>
#include <string>

#include "core/s98_writer.h"
#include "core/sound_task.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/memory_dump.h"
#include "sound/chips/upd7759.h"
#include "sound/fm/ym3812.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "snk";
constexpr const char* kSubtypes[] = {"3812"};

// The mixing levels here are repeated as fallbacks in Open, 512 and 256, so a new default has to
// be set in both places.
const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "3812",
     {"SNK68 [YM3812 & uPD7759]"},
     {{"code", "program code"}, {"pcm", "uPD7759 sample data"}},
     {{"opl_mix", 512, "YM3812 mixing level"}, {"pcm_mix", 256, "uPD7759 mixing level"}}},
    {},
};

constexpr int kVectorFF = 0xFF;
constexpr int kBothSides = 256;
constexpr int kS98TickId = 3;
constexpr uint32_t kMemoryViewSize = 512;
constexpr uint8_t kPortOplAddress = 0x00;
constexpr uint8_t kPortOplData = 0x20;
constexpr uint8_t kPortPcmStart = 0x40;
constexpr uint8_t kPortPcmReset = 0x80;

}  // namespace

SS_BOARD_FACTORY(Snk68Driver, kTag, kSubtypes, kRecords);

// The log closes with its member.
Snk68Driver::Snk68Driver()
    : Z80VectorBoard(kCpuClock),
      opl_(std::make_unique<ssYM3812>(kBoardFmTimerA, kBoardFmTimerB, kBothSides)),
      pcm_chip_(std::make_unique<ssuPD7759>(ssuPD7759::kStandalone)),
      view_(std::make_unique<ssMemoryDump>(kMemoryViewSize)),
      memory_(new uint8_t[0x10000]()),
      pcm_(new uint8_t[kPcmSize]()) {}

bool Snk68Driver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  const ssSettings& settings = task.GetSettings();
  ssBoardDescribe(task.GetDriverInfo(), "SNK 3812", driver_cpu::kZ80, driver_cpu::kNone, "YM3812", "uPD7759");
  const int opl_mix = ssBoardOptionOr(config, "opl_mix", 512);
  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", 256);
  const ssBoardRegion regions[] = {
      {"code", memory_.get(), 0x10000, false},
      {"pcm", pcm_.get(), kPcmSize, false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  // All 64 KB read from memory_, but the program can write only the 2 KB from 0xF000. The code
  // byte at 0xF800 lies just above them, so the program cannot overwrite it.
  const Z80MapRow rows[] = {
      {0x0000, 0xFFFF, Z80MapRow::kRom, memory_.get()},
      {0xF000, 0xF7FF, Z80MapRow::kWrite, memory_.get() + 0xF000},
  };
  StartZ80(rows, kVectorFF, &Snk68Driver::PortRead, &Snk68Driver::PortWrite);

  opl_->Init(kFmClock, task.GetSettings().effective_sampling_rate(), 1);
  opl_->SetVolume(0, 0, opl_mix);
  task.AddChip(opl_.get());
  if (settings.s98enable) {
    s98_ = std::make_unique<S98Writer>(kS98TickId, 10, 1000);
    s98_->AddDevice(S98Writer::kYM3812, static_cast<int32_t>(kFmClock), 0, 0);
    auto* entry = dynamic_cast<ssDriverConfig*>(config);
    s98_->Open(entry ? entry->archive : std::string("snk68"));
  }
  pcm_chip_->Init(kPcmClock, task.GetSettings().effective_sampling_rate(), pcm_.get(), kPcmSize);
  pcm_chip_->SetVolume(0, 0, pcm_mix);
  task.AddChip(pcm_chip_.get());
  view_->SetMemory(memory_.get() + 0xF000, kMemoryViewSize);
  task.AddChip(view_.get());

  auto guard = LockGuard();
  // 2,000,000 cycles at 4 MHz give the program half a second to set itself up before the first
  // code arrives.
  cpu_.Execute(kBootCycles);
  SendCode(kResetCode);
  return true;
}

void Snk68Driver::OnTimer(int id) {
  if (id == kBoardFmTimerA)
    opl_->OnTimerA();
  else if (id == kBoardFmTimerB)
    opl_->OnTimerB();
  else
    return;
  vector_ = 0;
  cpu_.PulseLine(0);
}

void Snk68Driver::SendCode(uint8_t code) {
  memory_[kCodeAddress] = code;
  cpu_.PulseLine(CPU_INPUT_LINE_NMI);
}

bool Snk68Driver::Play(int code) {
  // The reset code gets half a second of Z80 time, because the next code goes into the same byte
  // and would replace it unread.
  SendCode(kResetCode);
  cpu_.Execute(kBootCycles);
  SendCode(uint8_t(code));
  // Code 0 comes from Stop, which has just closed the log; it must not start it again.
  if (s98_ && code != 0) s98_->Start();
  return true;
}

bool Snk68Driver::Stop() {
  if (s98_) s98_->Close();
  return Play(0);
}

void Snk68Driver::WritePort(uint8_t port, uint8_t value) {
  switch (port) {
    case kPortOplAddress:
      opl_->Write(0, value);
      if (s98_) s98_->Write(0, 0, value);
      break;
    case kPortOplData:
      opl_->Write(1, value);
      if (s98_) s98_->Write(0, 1, value);
      break;
    case kPortPcmStart:
      // The sample number goes in before the start line moves. Driving the line to 0 and then 1
      // gives a fresh edge on each write, also when the same number is repeated.
      pcm_chip_->WritePort(value);
      pcm_chip_->SetStart(0);
      pcm_chip_->SetStart(1);
      break;
    case kPortPcmReset:
      pcm_chip_->SetReset(value != 0);
      break;
    default:
      // Other ports act as plain storage that PortRead gives back.
      ports_[port] = value;
      break;
  }
}

uint8_t Snk68Driver::PortRead(uint16_t port) {
  if (!instance_) return 0xFF;
  const uint8_t p = uint8_t(port);
  return p == kPortOplAddress ? instance_->opl_->Read(0) : instance_->ports_[p];
}

void Snk68Driver::PortWrite(uint16_t port, uint8_t value) {
  if (instance_) instance_->WritePort(uint8_t(port), value);
}
