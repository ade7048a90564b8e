/*
 * Runs a Z80 and a YM2610 as one board, with the static active_ pointer leading the processor's
 * plain-function callbacks back to the live object. A derived board loads its images, starts the
 * Z80, sets up the chip and adds it to the mixer; LoadImages has to come before
 * InitChipSharingAdpcm and UploadLoaded, which both go by the flags it sets. From then on a code
 * given to Play waits in the mailbox until Update raises the arrival NMI and runs the Z80, whose
 * program fetches it through the handlers at 0xE000-0xFFFF.
 */
#include "drivers/taito/taito_opnb.h"

#include <cstring>
#include <iterator>
#include <string>

#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/taito/taito_opm.h"
#include "drivers/taito/taito_sound_comm.h"
#include "sound/chips/memory_dump.h"
#include "sound/fm/ym2610.h"
#include "titles/driver_config.h"

namespace {

constexpr int kVectorFF = 0xFF;

// A null name, or a config that is not an ssDriverConfig, counts as not listed, so the loaded flag
// built from the answer stays false.
bool ListsRegion(ssIfDriverConfig* config, const char* region) {
  auto* entry = dynamic_cast<ssDriverConfig*>(config);
  if (!entry || !region) return false;
  for (const ssRomEntry& item : entry->roms)
    if (item.type == region) return true;
  return false;
}

}  // namespace

void TaitoMapProgramPage(const uint8_t* program, int page) {
  // Page 3, for example, starts at 3 * 0x4000 = 0xC000 in the image, and page 7 is the last that
  // fits in 128 KB.
  const uint8_t* bank = program + TaitoOpnbBoard::kPageSize * static_cast<uint32_t>(page);
  cpumem_map_rom(0x4000, 0x7FFF, bank);
}

// True means the code was posted, not that it was played: a second code before the sound program
// selects slot 0 replaces the first.
bool TaitoMailboxPlay(ssSoundDriver& driver, TaitoSoundComm& comm, int code) {
  auto guard = driver.LockGuard();
  comm.MasterWrite(code, 0);
  return true;
}

TaitoOpnbBoard* TaitoOpnbBoard::active_ = nullptr;

// An ADPCM size of 0 leaves that pointer null, which later keeps its loaded flag false even if the
// title lists the region.
TaitoOpnbBoard::TaitoOpnbBoard(const TaitoOpnbMap& map, ssYM2610* chip, int32_t status_echo, size_t adpcm_a_size,
                               size_t adpcm_b_size)
    : ssBoardDriver(kCpuClock),
      chip_(chip),
      view_(std::make_unique<ssMemoryDump>(kMemoryViewSize)),
      comm_(std::make_unique<TaitoSoundComm>(status_echo)),
      program_(new uint8_t[kProgramSize]()),
      ram_(new uint8_t[kRamSize]()),
      adpcm_a_size_(adpcm_a_size),
      adpcm_b_size_(adpcm_b_size),
      map_(map) {
  // Where the file list loads nothing the program reads zeros.
  if (adpcm_a_size_) {
    adpcm_a_.reset(new uint8_t[adpcm_a_size_]);
    std::memset(adpcm_a_.get(), 0x80, adpcm_a_size_);
  }
  if (adpcm_b_size_) {
    adpcm_b_.reset(new uint8_t[adpcm_b_size_]);
    std::memset(adpcm_b_.get(), 0x80, adpcm_b_size_);
  }
}

TaitoOpnbBoard::~TaitoOpnbBoard() {
  delete chip_;
  // Cleared only when it still points here, so destroying an old board leaves a newer one that has
  // already started connected.
  if (active_ == this) active_ = nullptr;
}

bool TaitoOpnbBoard::LoadImages(ssIfDriverConfig* config, const char* adpcm_a_region, const char* adpcm_b_region) {
  const ssBoardRegion regions[] = {
      {"code", program_.get(), kProgramSize, true},
      {adpcm_a_region ? adpcm_a_region : "", adpcm_a_region ? adpcm_a_.get() : nullptr, adpcm_a_size_, false},
      {adpcm_b_region ? adpcm_b_region : "", adpcm_b_region ? adpcm_b_.get() : nullptr, adpcm_b_size_, false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;
  // The flags follow the list, whatever the reads gave.
  adpcm_a_loaded_ = adpcm_a_.get() && ListsRegion(config, adpcm_a_region);
  adpcm_b_loaded_ = adpcm_b_.get() && ListsRegion(config, adpcm_b_region);
  return true;
}

void TaitoOpnbBoard::StartZ80() {
  // Set before the processor starts, because every static handler below goes through this pointer
  // and answers 0xFF or drops the write while it is null.
  active_ = this;
  vector_ = kVectorFF;
  cpu_.Init(&z80_info, &TaitoOpnbBoard::AcknowledgeIrq);
  cpumem_set_bus16_be();
  const uint8_t* program = program_.get();
  uint8_t* ram = ram_.get();
  cpumem_map_rom(0x0000, 0x3FFF, program);
  cpumem_map_write(0x4000, 0x7FFF, ram + 0x4000);  // stored, never read back
  // Page 1 follows on from the fixed first 16 KB, so the program at first sees its first 32 KB in
  // one piece.
  MapPage(1);
  // Opcodes at 0x8000 and up then come from the program while data accesses at the same addresses
  // still reach the RAM mapped below.
  if (map_.fetch_high) cpumem_map_fetch(0x8000, 0xFFFF, program + 0x8000);
  cpumem_map_ram(map_.ram_start, 0xDFFF, ram + map_.ram_start);
  cpumem_install_read(0xE000, 0xFFFF, &TaitoOpnbBoard::HighRead);
  cpumem_install_write(0xE000, 0xFFFF, &TaitoOpnbBoard::HighWrite);
  cpumem_set_port_read(&TaitoOpnbBoard::PortRead);
  cpumem_set_port_write(&TaitoOpnbBoard::PortWrite);
  StartCpu();
}

// The fallback goes by the loaded flag, not the pointer: an ADPCM-B image that was allocated but
// not listed holds only its fill, so the ADPCM-A image is used instead.
void TaitoOpnbBoard::InitChipSharingAdpcm() {
  const uint8_t* adpcm_b = adpcm_b_loaded_ ? adpcm_b_.get() : adpcm_a_.get();
  const size_t adpcm_b_size = adpcm_b_loaded_ ? adpcm_b_size_ : adpcm_a_size_;
  chip_->Init(kFmClock, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate(), adpcm_a_.get(), adpcm_a_size_, adpcm_b, adpcm_b_size);
}

void TaitoOpnbBoard::SetPlainLevels(int opnb, int ssg, int fm, int adpcm_a, int adpcm_b) {
  chip_->SetVolume(0, 0, opnb);
  chip_->SetVolume(1, 0, ssg);
  chip_->SetPartVolume(0, fm);
  chip_->SetPartVolume(2, adpcm_a);
  chip_->SetPartVolume(3, adpcm_b);
}

void TaitoOpnbBoard::AddChips() {
  chip_->SetIrqTarget(this, kBoardFmIrqRelease);
  ssSoundTask& task = ssSoundTask::GetInstance();
  task.AddChip(chip_);
  task.AddChip(view_.get());
}

void TaitoOpnbBoard::UploadLoaded() {
  if (!adpcm_a_loaded_ && !adpcm_b_loaded_) return;
  chip_->UploadAdpcmToRealChip(adpcm_a_.get(), adpcm_a_loaded_ ? adpcm_a_size_ : 0, adpcm_b_.get(),
                               adpcm_b_loaded_ ? adpcm_b_size_ : 0, ssSoundTask::GetInstance());
}

void TaitoOpnbBoard::MapPage(int page) {
  page_ = page;
  TaitoMapProgramPage(program_.get(), page);
}

// The NMI goes first so that a code posted since the last Update is handled within this slice, and
// the status is read last so that the view shows the chip as the slice left it.
void TaitoOpnbBoard::Update(double step_seconds, double) {
  TaitoArrivalNmi(*comm_, cpu_);
  cpu_.RunFor(step_seconds, cpu_clock_);
  view_->WriteByte(0, chip_->Read(2));
}

void TaitoOpnbBoard::OnTimer(int id) {
  if (id == kBoardFmTimerA || id == kBoardFmTimerB) vector_ = kVectorFF;
  ssBoardFmInterruptRelay(cpu_, id);
}

bool TaitoOpnbBoard::Play(int code) { return TaitoMailboxPlay(*this, *comm_, code); }

// The chip and mailbox addresses are decoded first; the rest, the bank register included, gives
// back the byte last stored in the RAM image.
uint8_t TaitoOpnbBoard::ReadHigh(uint16_t address) {
  if (address >= kChipBase && address <= kChipBase + 3) return chip_->Read(address & 3);
  if (address == kCommControl) return 0;
  if (address == kCommData) return comm_->SlaveRead();
  return ram_[address];
}

// Every branch falls through to the store at the end, so device writes are also kept in the RAM
// image. With a page mask of 7, writing 0x0B to the bank register maps page 3. WriteBoardAddress
// still finds the old byte in ram_.
void TaitoOpnbBoard::WriteHigh(uint16_t address, uint8_t data) {
  if (address >= kChipBase && address <= kChipBase + 3) chip_->Write(address & 3, data);
  else if (address == kCommControl) comm_->SlaveSelect(data);
  else if (address == kBankRegister) MapPage(data & map_.page_mask);
  else WriteBoardAddress(address, data);
  ram_[address] = data;
}

uint32_t TaitoOpnbBoard::HighRead(uint32_t address) {
  return active_ ? active_->ReadHigh(static_cast<uint16_t>(address)) : 0xFF;
}

void TaitoOpnbBoard::HighWrite(uint32_t address, uint32_t value) {
  if (active_) active_->WriteHigh(static_cast<uint16_t>(address), static_cast<uint8_t>(value));
}

// Ports are plain storage indexed by the low address byte, since the Z80 puts 16 bits on the bus
// for a port access: 0x1234 and 0x0034 are the same port.
uint8_t TaitoOpnbBoard::PortRead(uint16_t port) { return active_ ? active_->ports_[port & 0xFF] : 0xFF; }

void TaitoOpnbBoard::PortWrite(uint16_t port, uint8_t value) {
  if (active_) active_->ports_[port & 0xFF] = value;
}

int TaitoOpnbBoard::AcknowledgeIrq(int line) {
  return active_ ? active_->cpu_.AcknowledgeHold(line, active_->vector_) : kVectorFF;
}
