// A chip without sound that lists a memory area of a driver (work RAM, a
// mailbox, a state block the driver fills) in the register view next to the
// real chips. It shows either its own buffer or memory the driver owns.
#pragma once

#include <cstdint>
#include <vector>

#include "core/sound_chip.h"

class ssMemoryDump : public ssSoundChip {
 public:
  explicit ssMemoryDump(uint32_t size);

  int GetOutputCount() override { return 0; }
  ssOutputFormat GetOutputFormat(int) override { return SS_OUTPUT_NONE; }
  int GetChannelCount() override { return 0; }
  ssChannelInfo* GetChannelInfo(int) override { return nullptr; }
  int DumpRegisters(uint8_t* dest, int max_len, int start) override;
  void Render(void**, unsigned, unsigned) override {}
  void SetMuteMask(uint64_t) override {}
  uint64_t GetMuteMask() override { return 0; }
  int GetRegisterAreaSize() override { return int(view_size_); }

  // Shows `memory` (null: the own buffer again). The view can shrink to
  // `length` but never grow. Answers true.
  bool SetMemory(const uint8_t* memory, uint32_t length);
  // Writers into the own buffer (also while the view shows driver memory);
  // positions outside the buffer are dropped.
  void WriteByte(uint32_t position, uint32_t value);
  void WriteU16BE(uint32_t position, uint32_t value);
  void WriteU32BE(uint32_t position, uint32_t value);

  uint32_t GetViewSize() const { return view_size_; }
  const uint8_t* GetView() const { return view_; }

 private:
  std::vector<uint8_t> own_;
  const uint8_t* view_;
  uint32_t view_size_;
};
