/*
 * Runs a game's sound program on an emulated 6809 and steers it through request bytes in image_.
 * Options give the addresses of the interrupt and sound latches and a sequence type, which decides
 * where requests go, how Stop marks them and what the timer does. Some types also need an answer
 * at 0x40 or 0x41 while starting, which HandshakeRead supplies as the program reads. That answer
 * may reset seq_type_ to 0, after which the game is treated as a default one.
 */
#include "drivers/namco/wsg6809_driver.h"

#include <iterator>

#include "core/sound_task.h"
#include "core/timer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m6809/m6809.h"
#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "sound/chips/c30.h"
#include "titles/driver_config.h"
#include "drivers/base/board_sound_driver.h"

namespace {

constexpr const char* kTag = "namco";
constexpr const char* kSubtypes[] = {"wsg6809"};

const ssDriverTypeRecord kRecords[] = {
    {kTag,
     "wsg6809",
     {"MAPPY", "TOWER OF DRUAGA", "etc..."},
     {{"code", "program code"}, {"pcm", "wave data"}},
     {{"irq_enable_addr", 0, "IRQ enable address"},
      {"irq_disable_addr", 0, "IRQ disable address"},
      {"snd_enable_addr", 0, "CUS enable address"},
      {"seq_type", 0, "sequence type", {"0x00000000 : default", "0x4741504c : GAPLUS"}}}},
    {},
};

constexpr int kWaveMix = 384;
constexpr uint16_t kRequest = 0x40;
constexpr uint16_t kPhozonRequest = 0x50;

}  // namespace

SS_BOARD_FACTORY(WSG6809Driver, kTag, kSubtypes, kRecords);

WSG6809Driver::WSG6809Driver() : ssBoardDriver(kCpuClock) { wave_ = Own(new ssC30(ssC30::kC15)); }

bool WSG6809Driver::Open(ssIfDriverConfig* config) {
  ssSoundTask& task = ssSoundTask::GetInstance();
  ssBoardDescribe(task.GetDriverInfo(), "NAMCO 6809", driver_cpu::kM6809, driver_cpu::kNone, "C15");
  auto option = [config](const char* name) { return ssBoardOptionOr(config, name, 0); };
  irq_enable_addr_ = static_cast<uint16_t>(option("irq_enable_addr"));
  irq_disable_addr_ = static_cast<uint16_t>(option("irq_disable_addr"));
  snd_enable_addr_ = static_cast<uint16_t>(option("snd_enable_addr"));
  seq_type_ = option("seq_type");
  // Zero means the start-up exchange is still open; HandshakeRead sets -1 when it is over.
  handshake_ = 0;
  const ssBoardRegion regions[] = {{"code", image_, sizeof(image_), false},
                                   {"pcm", wave_rom_, sizeof(wave_rom_), false}};
  if (!ssBoardLoadRegions(*this, config, regions, std::size(regions), ssBoardErrorStyle::kLenient)) return false;
  // Two 4-bit samples a byte, the even one in the high nibble.
  for (int n = 0; n < kWaveSize / 2; ++n)
    wave_rom_[n] = static_cast<uint8_t>((wave_rom_[2 * n] << 4) | (wave_rom_[2 * n + 1] & 0x0F));

  cpu_.ForgetLines();
  cpu_.InitWithAck(&m6809_info, &WSG6809Driver::Acknowledge);
  cpumem_set_bus16_be();
  cpumem_map_rom(0x0000, 0xFFFF, image_);
  cpumem_map_write(0x0000, 0xDFFF, image_);
  // These writes go to the chip alone and are not stored, so reading 0x00 to 0x3F back still gives
  // what image_ holds.
  cpumem_install_write(0x0000, 0x003F, &WSG6809Driver::WaveWrite);
  // Only reads are caught here. Writes to 0x40 and 0x41 still land in image_.
  cpumem_install_read(0x0040, 0x0041, &WSG6809Driver::HandshakeRead);
  // An address of 0 means the game has no such latch, so nothing is installed for it.
  if (irq_enable_addr_) cpumem_install_write(irq_enable_addr_, irq_enable_addr_, &WSG6809Driver::IrqEnableWrite);
  if (irq_disable_addr_) cpumem_install_write(irq_disable_addr_, irq_disable_addr_, &WSG6809Driver::IrqDisableWrite);
  if (snd_enable_addr_) {
    // The latch takes two addresses, one for each state of bit 0. At 0xFFFF the range is kept to
    // one address, as adding 1 would wrap to 0.
    const uint16_t last = snd_enable_addr_ == 0xFFFF ? snd_enable_addr_ : static_cast<uint16_t>(snd_enable_addr_ + 1);
    cpumem_install_write(snd_enable_addr_, last, &WSG6809Driver::SoundEnableWrite);
  }
  StartCpu();

  timer_ = OwnTimer(kIrqTimerId, kIrqPeriod);
  task.StartChip(wave_, kWaveMix, kWaveClock, wave_rom_, sizeof(wave_rom_));

  // Without an enable address nothing could ever switch the interrupt on, so it starts enabled.
  // This is set before the boot run so that a latch write made while booting is not overwritten.
  irq_enabled_ = irq_enable_addr_ ? 0 : 1;
  cpu_.Execute(kBootCycles);
  return true;
}

void WSG6809Driver::OnTimer(int id) {
  if (id != kIrqTimerId) return;
  if (seq_type_ == kSeqSuperPacman) {
    // Done whether or not interrupts are enabled, and no interrupt is raised for this type. The
    // byte wraps from 255 to 0.
    ++image_[kTickCounter];  // the program counts frames itself
  } else if (irq_enabled_) {
    cpu_.SetRememberedLine(M6809_IRQ_LINE, CPU_LINE_ASSERT);
    cpu_.SetRememberedLine(M6809_IRQ_LINE, CPU_LINE_CLEAR);
  }
}

// Code 3 sets 0x43, or 0x53 on Phozon. Only the low byte of the code is used.
bool WSG6809Driver::Play(int code) {
  const uint16_t base = seq_type_ == kSeqPhozon ? kPhozonRequest : kRequest;
  image_[base + static_cast<uint8_t>(code)] = 1;
  return true;
}

// With first 0x40, distance 0x20 and value 1, a set flag at 0x43 becomes 0 and 0x63 becomes 1.
// Clear flags are skipped and their partners left alone.
void WSG6809Driver::ClearFlags(uint16_t first, int distance, uint8_t value) {
  for (int k = 0; k < 16; ++k) {
    if (image_[first + k] == 0) continue;
    image_[first + k] = 0;
    image_[first + k + distance] = value;
  }
}

// Two blocks of 16 make 32 flags, starting where Play puts them for that type. The types differ in
// the start address and in whether a partner is left 0 or 1.
bool WSG6809Driver::Stop() {
  if (seq_type_ == kSeqPacAndPal || seq_type_ == kSeqSuperPacman) {
    ClearFlags(0x40, 0x20, 0);
    ClearFlags(0x50, 0x20, 0);
  } else if (seq_type_ == kSeqPhozon) {
    ClearFlags(0x50, 0x20, 0);
    ClearFlags(0x60, 0x20, 0);
  } else {
    ClearFlags(0x40, 0x20, 1);
    ClearFlags(0x50, 0x20, 1);
  }
  return true;
}

void WSG6809Driver::WaveWrite(uint32_t address, uint32_t value) {
  if (instance_) instance_->wave_->WriteC15(static_cast<int>(address & 0x3F), static_cast<uint8_t>(value));
}

// Start-up handshakes of some games with the main processor, answered once.
uint32_t WSG6809Driver::HandshakeRead(uint32_t address) {
  if (!instance_) return 0;
  WSG6809Driver& d = *instance_;
  const uint16_t a = static_cast<uint16_t>(address);
  if (d.seq_type_ != 0 && d.handshake_ >= 0) {
    switch (d.seq_type_) {
      case kSeqGaplus:
        if (a == 0x40) {
          d.image_[0x40] = 0x11;
          // With the type back at 0, later code sees a default game; Play and Stop treat this type
          // like the default anyway.
          d.seq_type_ = 0;
          d.handshake_ = -1;
        }
        break;
      case kSeqMotos:
        // Motos is answered in two steps: the first read of 0x40 gives 0x43 and leaves 0x4B at
        // 0x41, the second gives 0x47 and leaves 0x4F there.
        if (a == 0x40 && d.handshake_ == 0) {
          d.image_[0x40] = 0x43;
          d.image_[0x41] = 0x4B;
          d.handshake_ = 1;
        } else if (a == 0x40) {
          d.image_[0x40] = 0x47;
          d.image_[0x41] = 0x4F;
          d.seq_type_ = 0;
          d.handshake_ = -1;
        }
        break;
      case kSeqPhozon:
        if (a == 0x41) {
          d.image_[0x41] = 0;
          // The type is kept here, because Play and Stop still need it to find the Phozon flags.
          d.handshake_ = -1;
        }
        break;
      case kSeqSuperPacman:
        if (a == 0x40) {
          d.image_[0x40] = 0;
          d.image_[0x41] = 0;
          // The type is kept, since OnTimer and Stop go on depending on it.
          d.handshake_ = -1;
        }
        break;
      default:
        break;
    }
  }
  return d.image_[a];
}

void WSG6809Driver::IrqEnableWrite(uint32_t, uint32_t) {
  if (instance_) instance_->irq_enabled_ = 1;
}

void WSG6809Driver::IrqDisableWrite(uint32_t, uint32_t) {
  if (instance_) instance_->irq_enabled_ = 0;
}

// The enable latch: the address's bit 0 is the new state, the data is not used.
void WSG6809Driver::SoundEnableWrite(uint32_t address, uint32_t) {
  if (instance_) instance_->wave_->SetEnable((address & 1) != 0);
}

int WSG6809Driver::Acknowledge(int line) {
  return instance_ ? instance_->cpu_.AcknowledgeRemembered(line, 0) : 0;
}
