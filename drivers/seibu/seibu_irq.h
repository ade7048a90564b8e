// The two ways the Seibu sound system's Z80 (interrupt mode 0) learns of
// its two interrupt sources, the FM chip (RST 10h, 0xD7) and the main
// processor's command (RST 18h, 0xDF).
#pragma once

#include <cstdint>

// Pending and in-service flags per source, acknowledged through ports: the
// line stays asserted while a source is pending and not in service. The
// command is taken first.
class SeibuFlagIrq {
 public:
  static constexpr int kCommandVector = 0xDF;
  static constexpr int kFmVector = 0xD7;

  bool Line() const { return (fm_pending_ && !fm_service_) || (command_pending_ && !command_service_); }

  void RaiseFm() { fm_pending_ = true; }
  void ReleaseFm() { fm_pending_ = false; }
  void RaiseCommand() { command_pending_ = true; }
  // The program's end-of-service writes.
  void EndCommand() { command_service_ = false; }
  void EndFm() { fm_service_ = false; }
  void Clear() { *this = SeibuFlagIrq(); }
  // A command raised and not yet taken, or taken and not yet ended.
  bool CommandOutstanding() const { return command_pending_ || command_service_; }

  // The acknowledge cycle: the vector of the source taken, 0 for none.
  int Acknowledge() {
    if (command_pending_ && !command_service_) {
      command_service_ = true;
      command_pending_ = false;
      return kCommandVector;
    }
    if (fm_pending_ && !fm_service_) {
      fm_service_ = true;
      return kFmVector;
    }
    return 0;
  }

 private:
  bool fm_pending_ = false;
  bool command_pending_ = false;
  bool fm_service_ = false;
  bool command_service_ = false;
};

// One vector byte in which each source clears its bits: 0xFF with neither,
// 0xD7 with the FM chip (alone or with the command), 0xDF with the command
// alone. The line is asserted while the byte is not 0xFF.
class SeibuVectorIrq {
 public:
  static constexpr uint8_t kIdle = 0xFF;

  uint8_t Vector() const { return vector_; }
  bool Line() const { return vector_ != kIdle; }

  void RaiseFm() { vector_ &= 0xD7; }
  void ReleaseFm() { vector_ |= 0x28; }
  void RaiseCommand() { vector_ &= 0xDF; }
  void Clear() { vector_ = kIdle; }

 private:
  uint8_t vector_ = kIdle;
};
