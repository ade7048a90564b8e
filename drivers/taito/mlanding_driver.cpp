/*
 * Runs a Z80 sound program against a YM2151 and an MSM5205, and works out how long each triggered
 * sample is. Open loads both ROMs, maps the bus, starts the chips, lets the program boot and then
 * posts a first code. From then on Play puts codes into the mailbox, Update deals with a waiting
 * code before it runs the CPU, and the program answers through the static bus handlers, which
 * forward to the one instance. The sample address is built up by two register writes and used by a
 * third.
 */
#include "drivers/taito/mlanding_driver.h"

#include <iterator>

#include "core/s98_writer.h"
#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/taito/taito_opm.h"
#include "drivers/taito/taito_sound_comm.h"
#include "sound/chips/chip_engine.h"
#include "sound/chips/msm5205.h"
#include "sound/fm/ym2151.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "taito";
constexpr const char* kSubtypes[] = {"mlanding"};

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "mlanding",
     {"MIDNIGHT LANDING"},
     {{"code", "program code"}, {"pcm", "PCM data"}},
     {{"opm_mix", 192, "YM2151 mixing level"}, {"pcm_mix", 544, "MSM5205 mixing level"}}},
    {},
};

constexpr int kOpmMix = 192;
constexpr int kPcmMix = 544;

// A 32-byte run of one fill value ends a sample.
bool IsMarker(const uint8_t* p, uint32_t n) {
  const uint8_t fill = p[0];
  if (fill != 0x00 && fill != 0xFF) return false;
  for (uint32_t i = 1; i < n; ++i)
    if (p[i] != fill) return false;
  return true;
}

}  // namespace


SS_BOARD_FACTORY(MidnightLandingDriver, kTag, kSubtypes, kRecords);

MidnightLandingDriver::MidnightLandingDriver() : Z80VectorBoard(kCpuClock) {
  opm_ = Own(ssYM2151::Create(kBoardFmTimerA, kBoardFmTimerB, 1, SS_ENGINE_SETTING, ssTaskChipSettings()));
  adpcm_ = Own(new ssMSM5205());
  comm_ = Own(new TaitoSoundComm(0));
}

bool MidnightLandingDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "MIDNIGHT LANDING", driver_cpu::kZ80, driver_cpu::kNone, "YM2151", "MSM5205");
  const int opm_mix = ssBoardOptionOr(config, "opm_mix", kOpmMix);
  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", kPcmMix);

  const ssBoardRegion regions[] = {
      {"code", program_, sizeof(program_), true},
      {"pcm", pcm_, sizeof(pcm_), false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  // Opcodes are fetched from the first 16 KB only, while data reads reach 32 KB of the program.
  // From 0x9000 up there is no memory behind the bus, so each access goes to the handlers.
  const Z80MapRow rows[] = {
      {0x0000, 0x3FFF, Z80MapRow::kFetch, program_},
      {0x0000, 0x7FFF, Z80MapRow::kRead, program_},
      {0x8000, 0x8FFF, Z80MapRow::kData, ram_},
      {0x9000, 0xFFFF, Z80MapRow::kNone, nullptr, &MidnightLandingDriver::BoardRead, &MidnightLandingDriver::BoardWrite},
  };
  StartZ80(rows);

  opm_->SetVolume(0, 0, opm_mix);
  TaitoOpmStart(opm_, this, config, kOpmClock);
  task.StartChip(adpcm_, pcm_mix, kAdpcmRate, pcm_, sizeof(pcm_));
  s98_ = Own(TaitoOpmOpenLog(config, kOpmClock));

  // At 4 MHz this is 0.3 s of emulated time before the first code and 0.6 s after it.
  cpu_.Execute(kBootCycles);
  comm_->MasterWrite(kFirstCode, 0);
  cpu_.Execute(kSettleCycles);
  return true;
}

MidnightLandingDriver::Sample MidnightLandingDriver::FindSample(const uint8_t* pcm, uint32_t size, uint32_t start) {
  // The program can name up to 0xFFFF00; the ROM ends at `size`.
  if (start >= size) return {start, 0};
  uint32_t e = start + kMarkerRun;
  // Since e can start up to 31 bytes past the end, it is compared with size first; otherwise the
  // unsigned size - e would wrap to a huge number. With start 0x100 the tests fall at 0x120, 0x130
  // and so on, and a marker found at 0x130 gives length 0x31.
  while (e <= size && size - e >= kMarkerRun) {
    if (IsMarker(pcm + e, kMarkerRun)) return {start, e - start + 1};
    e += kScanStep;
  }
  return {start, size - start};
}

void MidnightLandingDriver::StartSample() {
  played_ = FindSample(pcm_, kPcmSize, sample_address_);
  // A start beyond the ROM is still recorded in played_, but with length 0 it leaves the chip as
  // it was.
  if (played_.length > 0) adpcm_->Play(played_.start, played_.length);
}

void MidnightLandingDriver::Update(double step_seconds, double) {
  TaitoArrivalNmi(*comm_, cpu_);
  cpu_.RunFor(step_seconds, kCpuClock);
}

void MidnightLandingDriver::OnTimer(int id) {
  // The vector is set before the relay, which may raise the interrupt. 0xFF is the opcode of RST
  // 38h.
  if (id == kBoardFmTimerA || id == kBoardFmTimerB) vector_ = 0xFF;
  ssBoardFmInterruptRelay(cpu_, opm_, id);
}

bool MidnightLandingDriver::Play(int code) {
  comm_->MasterWrite(code, 0);
  if (s98_) s98_->Start();
  return true;
}

bool MidnightLandingDriver::Stop() {
  // Play also starts the log, so the log has to be closed after it.
  Play(0);
  adpcm_->Stop();
  if (s98_) s98_->Close();
  return true;
}

uint8_t MidnightLandingDriver::Read(uint16_t address) {
  switch (address) {
    case 0x9001: return opm_->Read(1);
    case 0xA001: return comm_->SlaveRead();
    default: return 0;
  }
}

void MidnightLandingDriver::Write(uint16_t address, uint8_t data) {
  switch (address) {
    case 0x9000:
    case 0x9001: TaitoOpmWrite(opm_, s98_, address, data); break;
    case 0xA000: comm_->SlaveSelect(data); break;
    case 0xC000: StartSample(); break;
    case 0xE000: adpcm_->Stop(); break;
    // Each of the two writes keeps the other's byte, so their order does not matter: 0x34 here and
    // 0x12 at 0xF200 give 0x123400. Nothing sounds until 0xC000 is written.
    case 0xF000: sample_address_ = (sample_address_ & 0xFF0000) | (uint32_t(data) << 8); break;
    case 0xF200: sample_address_ = (sample_address_ & 0x00FF00) | (uint32_t(data) << 16); break;
    case 0xF800: adpcm_->SetVolume(data & 0x0F); break;
    default: break;
  }
}

uint32_t MidnightLandingDriver::BoardRead(uint32_t address) {
  return instance_ ? instance_->Read(static_cast<uint16_t>(address)) : 0;
}

void MidnightLandingDriver::BoardWrite(uint32_t address, uint32_t value) {
  if (instance_) instance_->Write(static_cast<uint16_t>(address), static_cast<uint8_t>(value));
}
