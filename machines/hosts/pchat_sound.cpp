// The PC/AT sound cards: which chips each board number creates, their
// levels, clocks and names, the MPU-401, the slicing timer, the S98 log,
// and the cards' ports (AdLib at 0x388, Sound Blaster at 0x220, the Game
// Blaster's SAA1099s at 0x220-0x223, the Tandy's SN76496 at 0xC0, PS/1
// audio at 0x205).
#include <string>

#include "core/s98_writer.h"
#include "core/sound_task.h"
#include "core/timer.h"
#include "drivers/base/board_driver.h"
#include "drivers/base/driver_info.h"
#include "machines/hosts/host_sound.h"
#include "machines/hosts/pchat.h"
#include "sound/chips/beep98.h"
#include "sound/chips/dac.h"
#include "sound/chips/saa1099.h"
#include "sound/chips/sb16.h"
#include "sound/chips/sn76496.h"
#include "sound/fm/ym3812.h"
#include "sound/fm/ymf262.h"
#include "titles/driver_config.h"

namespace {

constexpr uint32_t kOpl2Clock = 3579545, kOpl3Clock = 14318180, kTandyClock = 3579545, kPs1Clock = 4000000,
                   kSaaClock = 7159090, kSpeakerClock = 1193182;
constexpr int kBothSides = 0x100;

// The row index is the board number, so the rows must stay in the order of the cases in
// CreateSoundBoard. A null second name means that the board shows one chip name.
struct BoardRow {
  const char* names[2];
  int s98_type;  // 0: no log
  uint32_t s98_clock;
};
constexpr BoardRow kBoards[PCHAT::kBoardCount] = {
    {{"BEEP"}, 0, 0},
    {{"AdLib"}, S98Writer::kYM3812, kOpl2Clock},
    {{"SOUND BLASTER PRO"}, S98Writer::kYM3812, kOpl2Clock},
    {{"SOUND BLASTER16"}, S98Writer::kYMF262, kOpl3Clock},
    {{"NCR8496"}, S98Writer::kSN76489, kTandyClock},
    {{"SN76496", "DAC"}, S98Writer::kSN76489, kPs1Clock},
    {{"GAME BLASTER"}, 0, 0},
};

void mpu_irq_line(void* user, int level) {
  PCHAT* host = static_cast<PCHAT*>(user);
  if (level == 1) host->RaiseIrq(9);
  else host->LowerIrq(9);
}

// Accepts a null log, so the port code can call it whether or not logging is on. Phase 0 carries a
// register number and phase 1 its data.
void log_write(S98Writer* s98, int device, int phase, uint8_t v) {
  if (s98) s98->Write(device, phase, v);
}

bool is_sb16_write_port(uint32_t port) { return (port >= 0x224 && port <= 0x227) || port == 0x22C; }
bool is_sb16_read_port(uint32_t port) {
  switch (port) {
    case 0x224:
    case 0x225:
    case 0x22A:
    case 0x22B:
    case 0x22C:
    case 0x22E:
    case 0x22F: return true;
    default: return false;
  }
}

}  // namespace

// Makes the chips but does not start them; ConfigureSound does that later and finds the board by
// which pointers are set. Earlier chips are not freed, so call it once per machine. An unknown
// number creates nothing.
void PCHAT::CreateSoundBoard(int board) {
  board_ = board;
  sound_row_ = -1;
  switch (board) {
    case 0: beep_ = new ssBEEP98(); break;
    case 1: opl2_ = new ssYM3812(kTimerOplA, kTimerOplB, kBothSides); break;
    case 2:
      opl2_ = new ssYM3812(kTimerOplA, kTimerOplB, 2);
      // Timer ids 0 have no case in OnTimer, so only the first OPL2 is driven by timers 2 and 3.
      opl2_second_ = new ssYM3812(0, 0, 2);
      sb16_ = new ssSB16(0, 1);
      break;
    case 3:
      opl3_ = new ssYMF262(kTimerOplA, kTimerOplB, ssYMF262::kModelYMF262);
      sb16_ = new ssSB16(0, 0);
      break;
    case 4:
      dcsg_ = new ssSN76496(ssSN76496::kNCR8496);
      IdentifyAsTandy();
      break;
    case 5:
      dcsg_ = new ssSN76496(ssSN76496::kSN76496);
      dac_ = new ssDAC();
      break;
    case 6:
      saa_[0] = new ssSAA1099();
      saa_[1] = new ssSAA1099();
      break;
    default: break;
  }
}

void PCHAT::ConfigureSound(ssIfDriverConfig* config, ssSoundTask& task) {
  const int rate_hz = task.GetSettings().effective_sampling_rate();
  // Each chip's level is read when the board has the chip.
  const int midiout = ssBoardOptionOr(config, "midiout", 0), midiout_type = ssBoardOptionOr(config, "midiout_type", 0),
            midiout_mix = ssBoardOptionOr(config, "midiout_mix", 512);
  const uint8_t rate = static_cast<uint8_t>(ssBoardOptionOr(config, "wstimer", slicing_rate_));
  // Zero would make the slicing period below a division by zero. The option is cut to 8 bits
  // before this test, so 256 also ends up as 1.
  slicing_rate_ = rate == 0 ? 1 : rate;

  if (beep_) {
    beep_->Init(kSpeakerClock, rate_hz, 1);
    beep_->SetVolume(0, 0, ssBoardOptionOr(config, "beep_mix", 256));
    task.AddChip(beep_);
  }
  const int opl2_mix = opl2_ ? ssBoardOptionOr(config, "opl2_mix", 384) : 384;
  // On a board without one or both OPL2s this passes null, so StartChip has to accept it; the
  // SAA1099 loop below relies on the same.
  for (ssYM3812* opl2 : {opl2_, opl2_second_}) {
    pchost::StartChip(task, opl2, opl2_mix, kOpl2Clock, rate_hz, 1);
  }
  if (opl3_) pchost::StartChip(task, opl3_, ssBoardOptionOr(config, "opl3_mix", 384), kOpl3Clock, rate_hz);
  if (sb16_) {
    // The writes that follow use the low byte of the card's ports: 0x24 is the mixer's index and
    // 0x25 its data. The value 2 sets bit 1, which selects IRQ 5 in register 0x80 and DMA channel
    // 1 in register 0x81.
    sb16_->Init();
    // The interrupt and DMA selects of the mixer.
    sb16_->Write(0x24, 0x80);
    sb16_->Write(0x25, 2);
    sb16_->Write(0x24, 0x81);
    sb16_->Write(0x25, 2);
    task.AddChip(sb16_);
  }
  if (dcsg_)
    pchost::StartChip(task, dcsg_, ssBoardOptionOr(config, "dcsg_mix", 256), board_ == 4 ? kTandyClock : kPs1Clock, rate_hz);
  if (dac_) pchost::StartChip(task, dac_, ssBoardOptionOr(config, "dac_mix", 256));
  const int saa_mix = saa_[0] ? ssBoardOptionOr(config, "saa_mix", 256) : 256;
  for (ssSAA1099* saa : saa_) {
    pchost::StartChip(task, saa, saa_mix, kSaaClock, rate_hz);
  }

  const std::string midi_name =
      midiout != 0 ? CreateMpu(task, kTimerMpu, midiout_type, midiout_mix, &mpu_irq_line) : std::string();

  const bool known = board_ >= 0 && board_ < kBoardCount;
  if (ssDriverInfo* info = task.GetDriverInfo()) {
    // An unknown board borrows row 0 for its name only; the log below tests known before it
    // indexes the table.
    const BoardRow& row = known ? kBoards[board_] : kBoards[0];
    if (row.names[1]) info->SetChipNames(row.names[0], row.names[1], midi_name);
    else info->SetChipNames(row.names[0], midi_name, "");
  }

  delete timer_slicing_;
  timer_slicing_ = new ssTimer(kTimerSlicing);
  // The rate is in thousands per second, so the default 3 gives 1 / 3000 s, about 333
  // microseconds.
  timer_slicing_->period = 1.0 / (slicing_rate_ * 1000.0);
  timer_slicing_->due = timer_slicing_->current + timer_slicing_->period;

  if (task.GetSettings().s98enable && known && kBoards[board_].s98_type != 0) {
    s98_ = new S98Writer(kTimerS98, 10, 1000);
    s98_->AddDevice(kBoards[board_].s98_type, static_cast<int32_t>(kBoards[board_].s98_clock), 0, 0);
    // The cast yields null for a null config or one of another type, and the log is then opened
    // with an empty name.
    auto* entry = dynamic_cast<ssDriverConfig*>(config);
    s98_->Open(entry ? entry->archive : std::string());
  }
}

// ---- Ports ----------------------------------------------------------------------------

void PCHAT::WriteDcsg(uint8_t v) {
  if (!dcsg_) return;
  dcsg_->Write(v);
  // The chip has no register port, so a zero register number is logged first to give the log the
  // same number-and-data pair as the FM chips.
  log_write(s98_, 0, 0, 0);
  log_write(s98_, 0, 1, v);
}

// The result tells whether the port belongs to a card, not whether a chip answered: a claimed port
// without its chip returns true with 0xFF.
bool PCHAT::ReadCardPort(uint32_t port, uint8_t& value) {
  value = 0xFF;
  switch (port) {
    case 0x205: value = board_ == 5 ? 0x00 : 0xFF; return true;
    case 0x220:
    case 0x228:
    case 0x388:
      if (opl2_) value = opl2_->Read(0);
      else if (opl3_) value = opl3_->Read(0);
      return true;
    case 0x221:
    case 0x38A:
      if (opl3_) value = opl3_->Read(1);
      return true;
    case 0x222:
      if (opl2_second_) value = opl2_second_->Read(0);
      return true;
    default: break;
  }
  if (!is_sb16_read_port(port)) return false;
  if (sb16_) {
    value = sb16_->Read(port & 0xFF);
  } else if (saa_[0]) {
    // Lets software detect the Game Blaster: 0x224 reads 0x7F, and 0x22A and 0x22B return the last
    // byte written to 0x226 or 0x227. After 0x55 is written to 0x226, 0x22A reads 0x55.
    if (port == 0x224) value = 0x7F;
    else if (port == 0x22A || port == 0x22B) value = cms_latch_;
  }
  return true;
}

bool PCHAT::WriteCardPort(uint32_t port, uint8_t v) {
  // The FM ports: OPL2 1 and the OPL3 on the first pair, OPL2 2 (Sound
  // Blaster Pro) on 0x222/0x223 and with OPL2 1 on 0x228 and 0x388, the
  // OPL3's second bank on 0x222/0x38A; the Game Blaster shares 0x220-0x223.
  auto opl_first = [&](int sub) {
    if (opl2_) {
      opl2_->Write(sub, v);
      log_write(s98_, 0, sub, v);
    }
    // A write to 0x388 reaches both OPL2s, so AdLib music plays on the pair, while 0x220 and 0x221
    // address the first alone. The log has one OPL2 device and records only the first chip.
    if (port != 0x220 && port != 0x221 && opl2_second_) opl2_second_->Write(sub, v);
    if (opl3_) {
      opl3_->Write(sub, v);
      log_write(s98_, 0, sub, v);
    }
  };
  auto opl_second = [&](int sub) {
    if (opl3_) {
      // Registers of the second bank go to chip ports 2 and 3 and are logged under 1 instead of 0,
      // which keeps the two banks apart.
      opl3_->Write(2 + sub, v);
      log_write(s98_, 1, sub, v);
    }
  };
  switch (port) {
    case 0xC0:
    case 0xC1:
      if (board_ == 4) WriteDcsg(v);
      return true;
    case 0x205:
      if (board_ == 5) WriteDcsg(v);
      return true;
    case 0x220:
    case 0x228:
    case 0x388:
      opl_first(0);
      // The SAA1099 takes data on the even port and the address on the odd one, the reverse of the
      // OPL chips sharing these ports.
      if (port == 0x220 && saa_[0]) saa_[0]->WriteData(v);
      return true;
    case 0x221:
    case 0x229:
    case 0x389:
      opl_first(1);
      if (port == 0x221 && saa_[0]) saa_[0]->WriteAddress(v);
      return true;
    case 0x222:
    case 0x38A:
      if (port == 0x222) {
        if (opl2_second_) opl2_second_->Write(0, v);
        if (saa_[1]) saa_[1]->WriteData(v);
      }
      opl_second(0);
      return true;
    case 0x223:
    case 0x38B:
      if (port == 0x223) {
        if (opl2_second_) opl2_second_->Write(1, v);
        if (saa_[1]) saa_[1]->WriteAddress(v);
      }
      opl_second(1);
      return true;
    default: break;
  }
  if (!is_sb16_write_port(port)) return false;
  if (sb16_) sb16_->Write(port & 0xFF, v);
  if ((port == 0x226 || port == 0x227) && saa_[0]) cms_latch_ = v;
  return true;
}
