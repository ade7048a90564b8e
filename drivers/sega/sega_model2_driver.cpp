/*
 * Loads the board's images, maps them for the 68000 and routes the program's register accesses to
 * the two PCM chips, the FM chip and a small register view. Play and Stop only fill a ring of
 * bytes; OnTimer signals the CPU that something is waiting, and the program's own read of the
 * command port empties the ring through TakeCommand. The static Read and Write handlers find the
 * board through instance_ and have no effect without one. Open has to load and byte-swap the
 * program before the CPU starts, since the CPU runs straight from that buffer.
 */
#include "drivers/sega/sega_model2_driver.h"

#include <iterator>
#include <utility>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m68000/m68000.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/memory_dump.h"
#include "sound/chips/segapcm2.h"
#include "sound/fm/ym2612.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "sega";
constexpr const char* kSubtypes[] = {"model2"};

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "model2",
     {"SEGA MODEL-2(early model(DAYTONA USA))", "SEGA MODEL-1"},
     {{"code", "program code"}, {"pcm0", "PCM data for 315-5560 #0"}, {"pcm1", "PCM data for 315-5560 #1"}},
     {{"stop", 0, "stop code"}}},
    {},
};

constexpr int kClassicEngine = 1;
constexpr int kPcmType = 0;
constexpr int kLevel = 256;
constexpr int kPcRegister = 1;

// Board registers (byte addresses on the odd half of the bus).
constexpr uint32_t kLampPort = 0xC10001;
constexpr uint32_t kCommandPort = 0xC20001;
constexpr uint32_t kPcm0Base = 0xC40001;  // data, +2 slot, +4 register index
constexpr uint32_t kPcm0Bank = 0xC50001;
constexpr uint32_t kPcm1Base = 0xC60001;
constexpr uint32_t kPcm1Bank = 0xC70001;
constexpr uint32_t kOpnFirst = 0xD00001, kOpnLast = 0xD00007;

// Register view: the program counter, the lamp bits, the two bank bytes.
constexpr uint32_t kViewPc = 0;
// The four lamp bytes fill offsets 12 to 15, so they end just before the first bank byte at 16.
constexpr uint32_t kViewLamps = 12;
constexpr uint32_t kViewBank[2] = {16, 32};

// Only odd addresses count, so the range holds four ports: 0xD00001, 0xD00003, 0xD00005 and
// 0xD00007 become 0 to 3 in OpnPort. For example 0xD00005 >> 1 is 0x680002, whose low two bits
// give port 2.
bool IsOpnPort(uint32_t a) { return a >= kOpnFirst && a <= kOpnLast && (a & 1); }
int OpnPort(uint32_t a) { return static_cast<int>((a >> 1) & 3); }

}  // namespace

SS_BOARD_FACTORY(Model2Driver, kTag, kSubtypes, kRecords);

// The buffers get their full, zeroed size here and the class does not resize them later, so the
// raw pointers that Open hands to the memory map and the PCM chips stay valid.
Model2Driver::Model2Driver()
    : ssBoardDriver(kCpuClock),
      pcm_{std::make_unique<ssSEGAPCM2>(kPcmType), std::make_unique<ssSEGAPCM2>(kPcmType)},
      opn_(ssYM2612::Create(kBoardFmTimerA, kBoardFmTimerB, ssYM2612::kYM3438, kClassicEngine, ssTaskChipSettings(), ssYM2612::kPlain)),
      view_(std::make_unique<ssMemoryDump>(kViewSize)),
      program_(kProgramSize, 0),
      ram_(kRamSize, 0),
      samples_{std::vector<uint8_t>(kSampleSize, 0), std::vector<uint8_t>(kSampleSize, 0)} {}

bool Model2Driver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "SEGA MODEL2", driver_cpu::kM68000, driver_cpu::kNone, "315-5560", "YM3438");
  pre_cmd_ = ssBoardOptionOr(config, "pre_cmd", -1);
  // The current stop_code_ is its own fallback, so a title without the option keeps 0.
  stop_code_ = ssBoardOptionOr(config, "stop", stop_code_);

  const ssBoardRegion regions[] = {
      {"code", program_.data(), program_.size(), false},
      {"pcm0", samples_[0].data(), samples_[0].size(), false},
      {"pcm1", samples_[1].data(), samples_[1].size(), false},
  };
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;
  // The program images keep each word low byte first; the bus reads high first.
  for (size_t i = 0; i + 1 < program_.size(); i += 2) std::swap(program_[i], program_[i + 1]);

  cpu_.InitWithAck(&m68000_info, nullptr);
  cpumem_set_bus24_be();
  // The program buffer is contiguous but the bus is not: the second half, from buffer offset
  // 0x20000, appears at 0x080000.
  constexpr size_t kHalf = kProgramSize / 2;
  cpumem_map_rom(0x000000, kHalf - 1, program_.data());
  cpumem_map_rom(0x080000, 0x080000 + kHalf - 1, program_.data() + kHalf);
  cpumem_map_code_ram(0xF00000, 0xF00000 + kRamSize - 1, ram_.data());
  cpumem_install_read(0xC00000, 0xDFFFFF, &Model2Driver::Read);
  cpumem_install_write(0xC00000, 0xDFFFFF, &Model2Driver::Write);
  StartCpu();

  command_timer_ = std::make_unique<ssTimer>(kCommandTimerId);
  ssBoardArmTimer(*command_timer_, kCommandPeriod);

  // The bank register picks a 1 MB bank of the 4 MB image for starts from
  // 1 MB on; every bank stays readable.
  for (int n = 0; n < 2; ++n) {
    pcm_[n]->Init(kPcmRate, task.GetSettings().effective_sampling_rate(), samples_[n].data(), kPcmBank,
                  samples_[n].size());
    pcm_[n]->SetVolume(0, 0, kLevel);
    task.AddChip(pcm_[n].get());
  }
  opn_->Init(kOpnClock, task.GetSettings().effective_sampling_rate());
  opn_->SetVolume(0, 0, kLevel);
  task.AddChip(opn_.get());
  task.AddChip(view_.get());
  return true;
}

// The view gets the program counter after the slice has run, so it shows where the CPU stopped and
// not where it began.
void Model2Driver::Update(double step_seconds, double) {
  if (!opened_) return;
  cpu_.RunFor(step_seconds, kCpuClock);
  view_->WriteU32BE(kViewPc, static_cast<uint32_t>(cpu_.GetRegister(kPcRegister)));
}

// The YM3438's timers reach no input of the 68000.
void Model2Driver::OnTimer(int id) {
  // An empty ring leaves the line alone. Since TakeCommand drops the line after one byte, a
  // program that reads one byte per interrupt needs a tick for each: a prefixed three-byte command
  // then takes three ticks.
  if (opened_ && id == kCommandTimerId && GetFifoCount() != 0) cpu_.SetLine(kCommandLevel, CPU_LINE_ASSERT);
}

bool Model2Driver::Push(const uint8_t* bytes, int count) {
  // Equal indices mean empty, so one slot must stay free. With 29 bytes waiting, two more fit (31)
  // but three are refused (32), and the test comes before the first store so that a command is
  // never split.
  if (GetFifoCount() + count > kFifoSize - 1) return false;
  for (int i = 0; i < count; ++i) {
    fifo_[write_index_] = bytes[i];
    write_index_ = (write_index_ + 1) % kFifoSize;
  }
  return true;
}

uint8_t Model2Driver::TakeCommand() {
  // The line drops before the empty test, so a read with nothing queued also ends the interrupt
  // request; it returns 0xFF.
  cpu_.SetLine(kCommandLevel, CPU_LINE_CLEAR);
  if (GetFifoCount() == 0) return 0xFF;
  const uint8_t value = fifo_[read_index_];
  read_index_ = (read_index_ + 1) % kFifoSize;
  return value;
}

// A prefix of 0 or below is left out. With pre_cmd 0xAE, code 0x1234 queues AE 12 34; without it,
// 12 34. Bits above 15 of the code are lost in the casts.
bool Model2Driver::Play(int code) {
  uint8_t bytes[3];
  int count = 0;
  if (pre_cmd_ > 0) bytes[count++] = static_cast<uint8_t>(pre_cmd_);
  bytes[count++] = static_cast<uint8_t>(code >> 8);
  bytes[count++] = static_cast<uint8_t>(code);
  return Push(bytes, count);
}

bool Model2Driver::Stop() { return Play(stop_code_); }

uint32_t Model2Driver::Read(uint32_t address) {
  Model2Driver* d = instance_;
  if (!d) return 0;
  const uint32_t a = address & 0xFFFFFF;
  // This read has a side effect: it removes a byte from the ring, so looking at the port from a
  // test or tool changes what the program receives.
  if (a == kCommandPort) return d->TakeCommand();
  if (IsOpnPort(a)) return d->opn_->Read(OpnPort(a));
  return 0;  // the 315-5560 status reads (0xC40001, 0xC60001) and the rest
}

void Model2Driver::Write(uint32_t address, uint32_t value) {
  if (Model2Driver* d = instance_) d->WriteBoard(address & 0xFFFFFF, static_cast<uint8_t>(value));
}

void Model2Driver::WriteBoard(uint32_t a, uint8_t v) {
  if (a == kLampPort) {
    // Each lamp bit is widened to a whole byte: 0x05 is shown as FF 00 FF 00.
    for (uint32_t bit = 0; bit < 4; ++bit) view_->WriteByte(kViewLamps + bit, (v >> bit) & 1 ? 0xFF : 0x00);
    return;
  }
  if (IsOpnPort(a)) {
    opn_->Write(OpnPort(a), v);
    return;
  }
  // Both chips use the same offsets from their own base, so chip 1 takes its slot at 0xC60003 and
  // its register index at 0xC60005. An address that matches neither chip is ignored.
  for (int n = 0; n < 2; ++n) {
    const uint32_t base = n ? kPcm1Base : kPcm0Base;
    ssSEGAPCM2& pcm = *pcm_[n];
    if (a == base) {
      pcm.WriteData(v);
    } else if (a == base + 2) {
      pcm.SelectChannel(v);
    } else if (a == base + 4) {
      pcm.SetRegisterIndex(v);
    } else if (a == (n ? kPcm1Bank : kPcm0Bank)) {
      pcm.SetBank(v);
      view_->WriteByte(kViewBank[n], v);
    }
  }
}
