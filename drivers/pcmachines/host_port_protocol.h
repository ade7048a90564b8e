// What a PC player program uses of its host: the requests of Play and Stop,
// delivered through the BIOS stub at FD80:0008 as the program's software
// interrupt, and sixteen byte registers at ports 0x7D0-0x7DF through which
// the program identifies the host and copies song-data slots and strings
// from the title into its memory.
//
// Command codes written to port 0x7D0 (R0 then reads 0x00 for success,
// 0xFF for failure): 0 identify ("MIRL" in R2-R5); 16/17 set/get a bank's
// load address (bank R2, segment R6-R7, offset R4-R5); 24 copy string R2-R3
// to R6-R7:R4-R5 with its zero; 32/33 copy slot R2-R3 of bank 0/1 whole;
// 48/49 copy part of a slot as the 12-byte block at R6-R7:R4-R5 says.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class DosLayer;
class PCH;
class ssIfDriverConfig;

enum HostRequestCode : int { RequestSelect = 0, RequestStart = 1, RequestStop = 2 };

class HostPortProtocol {
 public:
  static constexpr uint32_t kWhole = 0xFFFFFFFFu;
  static constexpr uint32_t kRequestHook = 0xFD808;
  // Upper bounds of what a title's options may ask for.
  static constexpr uint64_t kMaxBankBytes = 64u << 20;
  static constexpr int32_t kMaxStrings = 0x10000;  // R2-R3 reach no further

  struct Bank {
    uint32_t load_address = 0;  // linear; 0: start requests copy nothing
    uint32_t slot_size = 4096;
    std::unique_ptr<uint8_t[]> loaded;  // one flag a slot
    std::unique_ptr<uint8_t[]> data;    // slot count x slot size
  };

  // Linear address of an address option: with `addressing` 0 the low 20
  // bits, else segment (high half) x 16 + offset (low half).
  static uint32_t LinearAddress(int32_t addressing, int32_t value);

  // Reads "funcvect", "addressing", "dataaddr", "filesize", "data2addr",
  // "file2size", "datamax" and "strlistmax" and makes the arrays. Negative
  // sizes and counts, or banks past kMaxBankBytes, fail with a message.
  bool Configure(ssIfDriverConfig* config, std::string& error);

  // Title items: slot `slot` of `bank` is marked loaded and its storage
  // returned (null with nothing to fill); a text of the string list.
  uint8_t* MarkSlot(int bank, uint32_t slot);
  void SetString(uint32_t index, const std::string& text);

  // Ports 0x7D0-0x7DF, which a player answers before its machine's.
  static bool IsHostPort(uint32_t port) { return (port & 0xFFF0) == 0x7D0; }
  uint8_t ReadPort(uint32_t port) const { return registers_[port & 0x0F]; }
  void WritePort(PCH& machine, uint32_t port, uint8_t value);
  uint32_t CopySlot(PCH& machine, int bank, uint32_t slot, uint32_t destination, uint32_t offset, uint32_t length);
  // The BIOS hook at 0xFD808: true when the program's interrupt was entered.
  bool OnRequestHook(PCH& machine, uint32_t address);
  // Play and Stop: the queue emptied, then select and start, or stop.
  void QueuePlay(PCH& machine, int code);
  void QueueStop(PCH& machine);

  // The DOS players' form: no ports, banks or strings. A select first makes
  // the console-input text of the song code (parameter & 0xFFFF) standard
  // input, then raises the program's interrupt; a stop raises it; anything
  // else is not taken. Play queues the select alone.
  bool OnDosRequestHook(PCH& machine, DosLayer& dos, uint32_t address);
  void QueueDosPlay(PCH& machine, int code);
  // A player's Play and Stop: the machine's S98 log started (closed), then
  // the requests queued as QueuePlay, QueueDosPlay or QueueStop.
  void StartSong(PCH& machine, int code);
  void StartDosSong(PCH& machine, int code);
  void StopSong(PCH& machine);
  // "funcvect" (a DOS player reads it without Configure).
  void SetFunctionVector(int32_t vector) { function_vector_ = vector; }
  int32_t FunctionVector() const { return function_vector_; }

  int32_t Addressing() const { return addressing_; }
  const Bank& GetBank(int n) const { return banks_[n & 1]; }
  uint32_t SlotCount() const { return slot_count_; }
  uint32_t StringCount() const { return static_cast<uint32_t>(strings_.size()); }
  uint8_t Register(int n) const { return registers_[n & 0x0F]; }

 private:
  uint16_t Pair(int n) const { return static_cast<uint16_t>(registers_[n] | registers_[n + 1] << 8); }
  uint32_t Target() const { return static_cast<uint32_t>(Pair(6)) * 16 + Pair(4); }
  bool RunCommand(PCH& machine, uint8_t code);
  void RaiseProgramInterrupt(PCH& machine);

  uint8_t registers_[16] = {};
  Bank banks_[2];
  uint32_t slot_count_ = 32;
  std::vector<std::unique_ptr<std::string>> strings_;  // null: absent
  int32_t function_vector_ = 127;
  int32_t addressing_ = 0;
};
