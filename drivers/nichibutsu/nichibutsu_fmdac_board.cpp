/*
 * Implements the DACs, interrupt timer, sound latch and FM log that derived board drivers combine
 * with their own FM chip. The driver's port handlers call ReadPort and WritePort, which share the
 * `ports_` array: it shadows writes and also holds the latch.
 */
#include "drivers/nichibutsu/nichibutsu_fmdac_board.h"

#include <string>

#include "core/s98_writer.h"
#include "core/sound_task.h"
#include "core/timer.h"
#include "sound/chips/dac.h"
#include "titles/driver_config.h"

NichibutsuFmDacBoard::NichibutsuFmDacBoard(double cpu_clock) : ssBoardDriver(cpu_clock), dac_{Own(new ssDAC()), Own(new ssDAC())} {}

NichibutsuFmDacBoard::~NichibutsuFmDacBoard() = default;


void NichibutsuFmDacBoard::AddDacs(int level) {
  for (ssDAC* dac : dac_) {
    dac->Init();
    TimeDacWrites(*dac, ssSoundTask::GetInstance().GetSettings().effective_sampling_rate());
    dac->SetVolume(0, 0, level);
    ssSoundTask::GetInstance().AddChip(dac);
  }
}

void NichibutsuFmDacBoard::MakeIrqTimer(int id) {
  // A second call keeps the existing timer and its id.
  if (!irq_timer_) irq_timer_ = OwnTimer(id, kIrqPeriod);
}

void NichibutsuFmDacBoard::PulseIrq() {
  // The vector is set before the pulse, so the acknowledge that follows finds 0x80.
  vector_ = kIrqVector;
  cpu_.PulseLine(0);
}

void NichibutsuFmDacBoard::OpenLog(ssIfDriverConfig* config, int tick_id, int type, const char* fallback_name) {
  if (!ssSoundTask::GetInstance().GetSettings().s98enable) return;
  s98_ = std::make_unique<S98Writer>(tick_id, 10, 1000);
  s98_->AddDevice(type, kFmClock, 0, 0);
  auto* entry = dynamic_cast<ssDriverConfig*>(config);
  // A config of another type carries no archive name, so the log takes the fallback.
  s98_->Open(entry ? entry->archive : std::string(fallback_name));
}

void NichibutsuFmDacBoard::CloseLog() {
  if (s98_) s98_->Close();
}

uint8_t NichibutsuFmDacBoard::ReadPort(int port, uint8_t other) {
  switch (port) {
    case kZeroPort: return 0;
    case kLatchPort: {
      const uint8_t code = ports_[kLatchPort];
      // Latch bytes are code x 2 + 1 and so odd, which keeps 0 free to mean that no code waits.
      ports_[kLatchPort] = 0;  // a code is read once
      return code;
    }
    default: return other;
  }
}

void NichibutsuFmDacBoard::WritePort(int port, uint8_t value) {
  if (port == 2) dac_[0]->WriteOffset8(value);
  if (port == 3) dac_[1]->WriteOffset8(value);
  ports_[port & 0xFF] = value;
}

void NichibutsuFmDacBoard::LogFm(int port, uint8_t value) {
  if (s98_) s98_->Write(0, port & 1, value);
}
