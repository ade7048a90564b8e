/*
 * Runs a Z80 program with a YM3438 and an MSM6295 for two titles filed under different tags.
 * Create picks the variant, the constructor builds both chips, and Open loads the data, maps the
 * bus and initialises them. Play picks a sample bank, stores the code at its port and raises an
 * interrupt, while the FM timers reach the program through the NMI. The static port handlers find
 * the driver through instance_, which the destructor clears.
 */
#include "drivers/atlus/hebereke_driver.h"

#include <cstring>
#include <iterator>
#include <vector>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/msm6295.h"
#include "sound/fm/ym2612.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kAtlus = "atlus";
constexpr const char* kVisco = "visco";
constexpr const char* kAtlusSubtypes[] = {"heberpop"};
constexpr const char* kViscoSubtypes[] = {"blocken"};

// The rows spell the FM level's description with two spaces, as the list
// always has.
const ssDriverTypeRecord kRecords[] = {
    {kAtlus,
     "heberpop",
     {"Hebereke no Popoon"},
     {{"code", "program code"}, {"pcm", "ADPCM data"}},
     {{"opn_mix", 320, "YM3438  mixing level"}, {"pcm_mix", 256, "MSM6295 mixing level"}}},
    {kVisco,
     "blocken",
     {"Blocken"},
     {{"code", "program code"}, {"pcm", "ADPCM data"}},
     {{"opn_mix", 320, "YM3438  mixing level"}, {"pcm_mix", 256, "MSM6295 mixing level"}}},
    {},
};

constexpr const char* kTitles[] = {"Hebereke no Popoon", "BLOCKEN"};
constexpr int kClassicEngine = 1;
// The YM3438's release id: its flag reset changes nothing on this board.
constexpr int kFmRelease = 0;
// Blocken's sample ROM: four 128 KB pieces, each bank the first one and
// another.
constexpr size_t kPiece = 0x20000;

}  // namespace

// Both tags share one factory, so Create has to check the tag as well as the subtype.
void HeberekeDriver::Register(ssDriverRegistry& registry) {
  registry.Register(kAtlus, &HeberekeDriver::Create, kRecords);
  registry.Register(kVisco, &HeberekeDriver::Create, kRecords);
}

ssSoundDriver* HeberekeDriver::Create(ssIfDriverConfig* config) {
  int variant = -1;
  if (ssBoardMatchSubtype(config, kAtlus, kAtlusSubtypes, std::size(kAtlusSubtypes)) == 0) variant = kHebereke;
  else if (ssBoardMatchSubtype(config, kVisco, kViscoSubtypes, std::size(kViscoSubtypes)) == 0) variant = kBlocken;
  if (variant < 0) return nullptr;
  return ssCreateDriverOnce(instance_, [&] { return new HeberekeDriver(variant); });
}

// The chips exist from construction on, which is why the port handlers test only instance_ before
// using them.
HeberekeDriver::HeberekeDriver(int variant) : ssBoardDriver(kCpuClock), variant_(variant) {
  opn2_ = Own(ssYM2612::Create(kBoardFmTimerA, kBoardFmTimerB, ssYM2612::kYM3438, kClassicEngine, ssTaskChipSettings(), ssYM2612::kPlain));
  oki_ = Own(new ssMSM6295());
}

HeberekeDriver::~HeberekeDriver() { instance_ = nullptr; }

void HeberekeDriver::BuildBlockenBanks() {
  // The copy is needed because the banks overlap their source: building bank 0 already writes
  // piece 0 over piece 1 at 0x20000.
  const std::vector<uint8_t> pieces(pcm_.get(), pcm_.get() + 4 * kPiece);
  for (size_t k = 0; k < 4; ++k) {
    std::memcpy(pcm_.get() + k * kBankSize, pieces.data(), kPiece);
    // For k = 2 the bank at 0x80000 starts with piece 0, and its upper half at 0xA0000 receives
    // piece 2, read from 0x40000 of the copy.
    std::memcpy(pcm_.get() + k * kBankSize + kPiece, pieces.data() + k * kPiece, kPiece);
  }
}

bool HeberekeDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), kTitles[variant_], driver_cpu::kZ80, driver_cpu::kNone, "YM3438", "MSM6295");
  const int opn_mix = ssBoardOptionOr(config, "opn_mix", 320);
  const int pcm_mix = ssBoardOptionOr(config, "pcm_mix", 256);

  const ssBoardRegion regions[] = {
      {"code", image_.get(), kImageSize, false},
      {"pcm", pcm_.get(), kPcmSize, false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;
  if (variant_ == kBlocken) BuildBlockenBanks();

  cpu_.Init(&z80_info, &HeberekeDriver::AcknowledgeIrq);
  cpumem_set_bus16_be();
  cpumem_map_code_ram(0x0000, 0xFFFF, image_.get());
  cpumem_set_port_read(&HeberekeDriver::PortRead);
  cpumem_set_port_write(&HeberekeDriver::PortWrite);
  StartCpu();

  opn2_->Init(kFmClock, task.GetSettings().effective_sampling_rate());
  opn2_->SetIrqTarget(this, kFmRelease);
  opn2_->SetVolume(0, 0, opn_mix);
  task.AddChip(opn2_);

  task.StartChip(oki_, pcm_mix, kOkiRate, pcm_.get(), kPcmSize);

  // The register number goes to port 0 first, then its data to port 1.
  opn2_->Write(0, 0x29);
  opn2_->Write(1, 0x83);
  return true;
}

void HeberekeDriver::OnTimer(int id) {
  if (id == kBoardFmTimerA || id == kBoardFmTimerB) cpu_.PulseLine(CPU_INPUT_LINE_NMI);
}

bool HeberekeDriver::Play(int code) {
  // Code 0x0203 selects bank 2 at 0x80000 and sends 0x03 to the Z80. Two bits of 256 KB banks
  // cannot go past the 1 MB area. The bank is set before the interrupt, so phrases the code starts
  // come from it.
  sample_bank_ = static_cast<uint32_t>((code >> 8) & 3) * kBankSize;
  oki_->SetBank(0, ssMSM6295::kPhrases - 1, sample_bank_);
  ports_[kCodePort] = static_cast<uint8_t>(code);
  cpu_.PulseLine(0);
  return true;
}

// Blocken needs a second code after the stop to fall silent.
bool HeberekeDriver::Stop() {
  Play(1);
  if (variant_ == kBlocken) {
    // Both codes use the same port, so the Z80 gets 10000 cycles, 2.5 ms, to take the first before
    // the second replaces it.
    cpu_.Execute(kBlockenStopGap);
    Play(kBlockenStopCode);
  }
  return true;
}

uint8_t HeberekeDriver::PortRead(uint16_t port) {
  if (!instance_) return 0xFF;
  const uint8_t p = static_cast<uint8_t>(port);
  if (p <= 3) return instance_->opn2_->Read(p);
  if (p == 0x80) return instance_->oki_->ReadStatus();
  return instance_->ports_[p];
}

void HeberekeDriver::PortWrite(uint16_t port, uint8_t value) {
  if (!instance_) return;
  const uint8_t p = static_cast<uint8_t>(port);
  if (p <= 3) instance_->opn2_->Write(p, value);
  else if (p == 0x80) instance_->oki_->Write(0, value);
  // Chip ports are recorded too, and a program write to 0xC0 replaces the code Play left there.
  instance_->ports_[p] = value;
}

// 0xFF on the bus is the opcode RST 38h, which a Z80 in interrupt mode 0 executes.
int HeberekeDriver::AcknowledgeIrq(int line) { return instance_ ? instance_->cpu_.AcknowledgeHold(line, 0xFF) : 0xFF; }
