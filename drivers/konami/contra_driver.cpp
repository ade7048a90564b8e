/*
 * Runs the 6809 sound programs of two games on one memory image and one YM2151. Program writes in
 * the handled ranges go through WriteHandler to Write, which stores them, copies YM2151 traffic to
 * the chip and an optional S98 log, and for Jackal advances the start-up handshake. Contra gets a
 * code by interrupt, with the processor run inside Play. Jackal's code is only left in memory with
 * a flag, for the program to find when it next runs.
 */
#include "drivers/konami/contra_driver.h"

#include <iterator>

#include "core/s98_writer.h"
#include "core/sound_task.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m6809/m6809.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "drivers/konami/konami_board.h"
#include "sound/chips/chip_engine.h"
#include "sound/fm/ym2151.h"
#include "titles/driver_config.h"

namespace {

constexpr const char* kTag = "konami";
constexpr const char* kSubtypes[] = {"contra", "jackal"};
constexpr int kOpmMix = 256;

const ssDriverTypeRecord kRecords[] = {
    {kTag, "contra", {"CONTRA"}, {{"code", "program code"}}, {}},
    {kTag, "jackal", {"TOKUSYU BUTAI JACKAL"}, {{"code", "program code"}}, {}},
    {},
};

constexpr uint16_t kOpmAddress = 0x2000;
constexpr uint16_t kOpmData = 0x2001;
// Jackal's start-up: its write of 0x7C01 is answered with 06 31 at
// 0x7C00-0x7C01, then a write of 0 to 0x7C20 with 0xC0 at 0x7C1A.
constexpr uint16_t kHandshakeFirst = 0x7C01;
constexpr uint16_t kHandshakeSecond = 0x7C20;
constexpr uint16_t kHandshakeReply = 0x7C1A;

}  // namespace

SS_BOARD_FACTORY_INDEXED(ContraDriver, kTag, kSubtypes, kRecords, 1);

ContraDriver::ContraDriver(int variant) : ssBoardDriver(kCpuClock), variant_(variant) {
  opm_ = Own(ssYM2151::Create(kBoardFmTimerA, kBoardFmTimerB, 1, SS_ENGINE_SETTING, ssTaskChipSettings()));
}

bool ContraDriver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), variant_ == kContra ? "CONTRA" : "JACKAL", driver_cpu::kM6809, driver_cpu::kNone, "YM2151");
  const int opm_mix = ssBoardOptionOr(config, "opm_mix", kOpmMix);
  const int gain_fm = ssBoardOptionOr(config, "romeo_ym2151_gain_fm", task.GetSettings().romeo_ym2151_gain_fm);

  const ssBoardRegion regions[] = {{"code", image_, sizeof(image_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;

  ssKonamiInit6809(cpu_, &m6809_info, &ContraDriver::AcknowledgeIrq);
  // Opcodes are fetched straight from the image over the whole address space, whatever handlers
  // are installed for data below.
  cpumem_map_fetch(0x0000, 0xFFFF, image_);
  if (variant_ == kContra) {
    cpumem_install_read(0x0000, 0x5FFF, &ContraDriver::ReadHandler);
    cpumem_install_write(0x0000, 0x5FFF, &ContraDriver::WriteHandler);
    cpumem_map_ram(0x6000, 0x67FF, image_ + 0x6000);
  } else {
    cpumem_install_read(0x2000, 0x3FFF, &ContraDriver::ReadHandler);
    cpumem_install_write(0x2000, 0x3FFF, &ContraDriver::WriteHandler);
    cpumem_map_ram(0x4000, 0x43FF, image_ + 0x4000);
    // This RAM goes through handlers instead of a direct mapping because StepHandshake must see
    // the writes to 0x7C01 and 0x7C20.
    cpumem_install_read(0x6000, 0x7FFF, &ContraDriver::ReadHandler);
    cpumem_install_write(0x6000, 0x7FFF, &ContraDriver::WriteHandler);
  }
  cpumem_map_read(0x8000, 0xFFFF, image_ + 0x8000);
  StartCpu();
  cpu_.SetRememberedLine(M6809_IRQ_LINE, CPU_LINE_CLEAR);
  cpu_.SetRememberedLine(M6809_FIRQ_LINE, CPU_LINE_CLEAR);

  opm_->Init(kOpmClock, task.GetSettings().effective_sampling_rate());
  opm_->SetRealChipFmGain(gain_fm);
  ssKonamiAddChip(opm_, opm_mix);

  s98_ = Own(ssKonamiOpenLog(config, variant_ == kContra ? "contra" : "jackal", kS98TickId, S98Writer::kYM2151,
                         static_cast<int32_t>(kOpmClock), 1));

  // 400000 cycles are 0.2 s at 2 MHz. The chip has to be ready first, as the program can reach it
  // during this run.
  cpu_.Execute(kBootCycles);
  return true;
}

// The YM2151's interrupt reaches no line: its timers only set the status
// bits the program reads.
void ContraDriver::OnTimer(int id) {
  ssKonamiOpmTimer(opm_, id);
}

// Contra's line is held for 20000 cycles, 10 ms at 2 MHz, and dropped whether or not the program
// has taken it. For Jackal the code is stored before the flag that announces it, and no cycles are
// run here.
bool ContraDriver::Play(int code) {
  const auto low = static_cast<uint8_t>(code & 0xFF);
  if (variant_ == kContra) {
    image_[kContraCodeCell] = low;
    cpu_.SetRememberedLine(M6809_IRQ_LINE, CPU_LINE_ASSERT);
    cpu_.Execute(kPlayCycles);
    cpu_.SetRememberedLine(M6809_IRQ_LINE, CPU_LINE_CLEAR);
  } else {
    image_[kJackalCodeCell] = low;
    image_[kJackalCodeFlag] = 1;
  }
  if (s98_) s98_->Start();
  return true;
}

bool ContraDriver::Stop() {
  // Code 0 goes out before the log is closed, so Contra's 20000 cycles of response run while the
  // log still exists.
  Play(0);
  if (s98_) s98_->Close();
  return true;
}

// Each byte is stored first, even one meant for the YM2151. The handshake comes last because its
// reply overwrites the byte just written: after a write to 0x7C01 the image holds 0x31 there, not
// v.
void ContraDriver::Write(uint16_t a, uint8_t v) {
  image_[a] = v;
  if (a == kOpmAddress || a == kOpmData) {
    opm_->Write(a, v);
    // The low address bit tells the log which port was used: 0 for 0x2000, 1 for 0x2001.
    if (s98_) s98_->Write(0, a & 1, v);
  }
  if (variant_ == kJackal) StepHandshake(a, v);
}

// handshake_ moves from 0 to 1 to 2 and nothing moves it back, so each reply is given once per
// driver object. A write to 0x7C20 that comes too early, or is not 0, is stored but gets no
// answer.
void ContraDriver::StepHandshake(uint16_t a, uint8_t v) {
  if (handshake_ == 0 && a == kHandshakeFirst) {
    handshake_ = 1;
    image_[0x7C00] = 0x06;
    image_[0x7C01] = 0x31;
  } else if (handshake_ == 1 && a == kHandshakeSecond && v == 0) {
    handshake_ = 2;
    image_[kHandshakeReply] = 0xC0;
  }
}

// Only 0x2001 reads the chip, giving the status the program polls. Any other address, 0x2000
// included, returns the byte held in the image.
uint32_t ContraDriver::ReadHandler(uint32_t address) {
  if (!instance_) return 0;
  const auto a = static_cast<uint16_t>(address);
  if (a == kOpmData) return instance_->opm_->Read(a);
  return instance_->image_[a];
}

void ContraDriver::WriteHandler(uint32_t address, uint32_t value) {
  if (instance_) instance_->Write(static_cast<uint16_t>(address), static_cast<uint8_t>(value));
}

int ContraDriver::AcknowledgeIrq(int line) {
  return instance_ ? instance_->cpu_.AcknowledgeRemembered(line, 0) : 0;
}
