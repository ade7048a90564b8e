// What the OPN-family chip classes share for mirroring to a real chip: the
// binding (a direct device by kind and clock, or a module of the ROMEO/GIMIC
// stream), the sending of address/data pairs, and the transforms a write
// goes through on its way (carrier total levels with the real-chip FM gain,
// muted channels' levels and key bits, muted SSG channels switched off).
#pragma once

#include <cstdint>
#include <initializer_list>

class ssRomeoStream;
class ssIDirectDevice;

namespace opn_real {

// Carrier operators of an algorithm as bits over the total-level positions:
// bit p for register 0x40 + 4p (positions 0-3 are slots 1, 3, 2, 4).
constexpr uint8_t kCarriers[8] = {0x08, 0x08, 0x08, 0x08, 0x0C, 0x0E, 0x0E, 0x0F};
// Slot number (1-4) of each total-level position.
constexpr int kSlotOfPosition[4] = {1, 3, 2, 4};

inline uint8_t Carriers(int algorithm) { return kCarriers[algorithm & 7]; }
int CarrierCount(int algorithm);

// Total level a real chip gets for a carrier: 127 when muted, else the
// level plus the gain; a sum outside 0-127 gives 127 for a positive gain
// and 0 otherwise.
int CarrierLevel(int tl, int gain, bool muted);

// SSG writes with muted channels (ssg_mute bits 0-2 = A-C): register 7
// gets tone and noise off for them, registers 8-10 a level of 0.
int SsgMuteValue(int reg, int data, unsigned ssg_mute);

// Key register 0x28 with the channel muted: every slot off.
inline int KeyValue(int data, bool muted) { return muted ? data & 0x0F : data; }

// Channel 3's special or CSM mode: mode register bits 6-7 not both 0.
inline bool Ch3Special(uint8_t mode) { return (mode & 0xC0) != 0; }

// What the FM transforms of one write look at: the mirror of the part
// written, as it was before the write, and which channels are muted.
struct FmView {
  const uint8_t* bank = nullptr;  // 256 bytes of the part written
  uint8_t mode = 0;               // part-1 register 0x27
  int part = 0;                   // 0: channels 1-3, 1: channels 4-6
  int gain = 0;                   // real-chip FM gain (carrier total-level offset)
  bool slot_view = false;         // channel 3 shown by its slots (part 0 only)
  bool six_channels = false;      // key register bit 2 selects channels 4-6
  uint8_t fm_muted = 0;           // bit c: FM channel c (0-5)
  uint8_t slot_muted = 0;         // bit k: channel 3's slot k (1-4)
};

// Total levels an algorithm write sends again before itself: the
// operators that change between carrier and modulator (registers within
// the part, values already transformed).
struct LevelResends {
  int count = 0;
  int reg[4] = {};
  int value[4] = {};
};

// Total level (register 0x40-0x4F of the part) a real chip gets under an
// algorithm: carriers by CarrierLevel, modulators unchanged; in channel 3's
// special mode with the slot view every slot is a carrier muted by its own
// slot.
int TotalLevelValue(const FmView& v, int reg, int tl, int algorithm);
// Key register 0x28: muted channels keyed off; with the slot view the muted
// slots of channel 3.
int KeyRegisterValue(const FmView& v, int data);
// The value a real chip gets for an FM register of the part; an algorithm
// write (0xB0-0xB2) fills `resends`.
int FmValue(const FmView& v, int reg, int data, LevelResends* resends);
// FmValue with the total levels an algorithm write changes handed first to
// resend(reg, value), in order.
template <class Resend>
int FmValueResending(const FmView& v, int reg, int data, Resend&& resend) {
  LevelResends resends;
  const int value = FmValue(v, reg, data, &resends);
  for (int i = 0; i < resends.count; ++i) resend(resends.reg[i], resends.value[i]);
  return value;
}

// YM2608 rhythm registers (rhythm_muted bits 0-5 = BD SD TOP HH TOM RIM):
// 0x10 without the muted instruments' keys, 0x11 lowered by the rhythm gain
// (a result outside 0-63 gives 0 for a positive gain, 63 otherwise), 0x18-
// 0x1D level 0 while muted.
int RhythmValue(int reg, int value, unsigned rhythm_muted, int gain);

}  // namespace opn_real

// The real chip an OPN-family front end mirrors to. Register numbers
// 0x100-0x1FF go to the second address/data port pair.
class ssOPNRealChip {
 public:
  struct DeviceChoice {
    int kind;
    uint32_t clock;
  };

  // real_chip: 1-based module on the stream, 0 none. Opens the module as an
  // OPN-family chip (kind 1) and asks whether it is a full YM2608 (kind 4).
  explicit ssOPNRealChip(int real_chip);
  ~ssOPNRealChip();
  ssOPNRealChip(const ssOPNRealChip&) = delete;
  ssOPNRealChip& operator=(const ssOPNRealChip&) = delete;

  // At Init: the first direct device found in the order given; without
  // one, the stream module when it can run at stream_clock. A bound stream
  // is reset.
  void Bind(std::initializer_list<DeviceChoice> devices, uint32_t stream_clock, int clock_kind);

  bool IsBound() const { return direct_ || romeo_; }
  bool IsRomeoBound() const { return romeo_; }
  bool IsFullOpnaModule() const { return full_opna_; }
  ssIDirectDevice* GetDirectDevice() const { return direct_; }
  ssRomeoStream* GetStream() const { return stream_; }
  int GetModule() const { return module_; }

  // A register write to the direct device and the stream.
  void Send(int reg, int value);
  // The same to one of them: the direct device, or the stream as an
  // address/data pair of the register's part.
  void SendDevice(int reg, int value);
  void SendStream(int reg, int value);
  // A write the stream module performs at once (memory uploads).
  void WriteNow(int reg, int value);
  // Only an address to the stream (the prescaler selections).
  void SendAddress(int reg);
  void SetSsgVolume(int half_db);

  // Which writes the engine gets while this chip plays: without real
  // hardware all; with a direct device those `direct` (int& data) passes,
  // with the data it leaves; with the stream those `stream` () passes,
  // carrying the data as the direct rule left it. write (int data) hands one
  // to the engine. True when the engine got the write.
  template <class Direct, class Stream, class Write>
  bool RouteToEngine(int data, Direct&& direct, Stream&& stream, Write&& write) const {
    if (!IsBound()) {
      write(data);
      return true;
    }
    bool reached = false;
    if (direct_ && direct(data)) {
      write(data);
      reached = true;
    }
    if (romeo_ && stream()) {
      write(data);
      reached = true;
    }
    return reached;
  }
  // A status read of port 0: with a direct device the timer flags with the
  // real chip's busy bit.
  uint8_t StatusWithBusy(uint8_t status) const;

 private:
  ssRomeoStream* stream_;
  ssIDirectDevice* direct_ = nullptr;
  bool romeo_ = false;
  bool full_opna_ = false;
  bool opened_ = false;
  int module_ = 0;
};
