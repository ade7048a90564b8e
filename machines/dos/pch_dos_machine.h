// The DOS layer's view of a PC-98 host (and of the PC-88VA, which runs on
// the same core): PCH's memory accessors and the 80286/V30 registers.
#pragma once

#include "machines/cpu286/i286.h"
#include "machines/dos/dos_machine.h"
#include "machines/hosts/pch.h"

class PchDosMachine : public DosMachine {
 public:
  explicit PchDosMachine(PCH& host) : host_(host) {}
  uint8_t Read8(uint32_t a) const override { return host_.Read8(a); }
  uint16_t Read16(uint32_t a) const override { return host_.Read16(a); }
  void Write8(uint32_t a, uint8_t v) override { host_.Write8(a, v); }
  void Write16(uint32_t a, uint16_t v) override { host_.Write16(a, v); }
  void ReadBlock(uint32_t a, uint8_t* d, uint32_t n) const override { host_.ReadBlock(a, d, n); }
  void WriteBlock(uint32_t a, const uint8_t* s, uint32_t n) override { host_.WriteBlock(a, s, n); }
  void Push16(uint16_t v) override { host_.Push16(v); }
  uint16_t Get(Reg r) const override;
  void Set(Reg r, uint16_t v) override;
  void LoadFlags(uint16_t image) override { i286_load_flags(image); }

 private:
  PCH& host_;
};
