// Stand-in 68000 programs for the X68000 and MDX players, hand-assembled
// here: a small assembler for the handful of instructions they use (with
// labels for the short branches), the "generic" image that keeps the
// mailbox contract, the stand-in "mxdrv.bin" and synthetic MDX songs.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/sound_task.h"
#include "tests/drivers/board_fixture.h"
#include "titles/driver_config.h"

namespace x68ktest {

struct Asm {
  std::vector<uint8_t> bytes;
  uint32_t pc = 0;
  std::map<std::string, uint32_t> labels;
  std::vector<std::pair<uint32_t, std::string>> branches;  // opcode address, target

  explicit Asm(size_t size) : bytes(size, 0) {}
  Asm& org(uint32_t a) {
    pc = a;
    return *this;
  }
  Asm& w(std::initializer_list<uint16_t> words) {
    for (uint16_t v : words) {
      bytes.at(pc) = uint8_t(v >> 8);
      bytes.at(pc + 1) = uint8_t(v);
      pc += 2;
    }
    return *this;
  }
  Asm& l(uint32_t v) { return w({uint16_t(v >> 16), uint16_t(v)}); }
  Asm& b(std::initializer_list<uint8_t> data) {
    for (uint8_t v : data) bytes.at(pc++) = v;
    return *this;
  }
  Asm& label(const std::string& name) {
    labels[name] = pc;
    return *this;
  }
  // Short branches: 0x6000 BRA, 0x6100 BSR, 0x6600 BNE, 0x6700 BEQ.
  Asm& branch(uint16_t opcode, const std::string& target) {
    branches.push_back({pc, target});
    return w({opcode});
  }
  // MOVE.B #v,addr.L / TST.B addr.L / MOVE.B addr.L,D0 / ADDQ.W #1,addr.L
  Asm& move_b(uint8_t v, uint32_t a) { return w({0x13FC, v}).l(a); }
  Asm& tst_b(uint32_t a) { return w({0x4A39}).l(a); }
  Asm& load_d0(uint32_t a) { return w({0x1039}).l(a); }
  Asm& count(uint32_t a) { return w({0x5279}).l(a); }
  // MOVE.L #v,Dn / MOVEA.L #v,An
  Asm& move_l_d(int n, uint32_t v) { return w({uint16_t(0x203C | n << 9)}).l(v); }
  Asm& move_l_a(int n, uint32_t v) { return w({uint16_t(0x207C | n << 9)}).l(v); }
  Asm& opm(uint8_t reg, uint8_t data) { return move_b(reg, 0xE90001).move_b(data, 0xE90003); }
  Asm& vector(int n, uint32_t handler) {
    const uint32_t keep = pc;
    org(uint32_t(n) * 4).l(handler);
    return org(keep);
  }
  std::vector<uint8_t> Build() {
    for (const auto& [at, target] : branches) {
      const int32_t d = int32_t(labels.at(target)) - int32_t(at + 2);
      bytes.at(at + 1) = uint8_t(int8_t(d));
    }
    return bytes;
  }
};

inline constexpr uint32_t kStack = 0x00080000;
inline constexpr uint32_t kEntry = 0x400;
inline constexpr uint32_t kLevel6Count = 0x1000;  // words the handlers count in
inline constexpr uint32_t kMfpOpmCount = 0x1002;
inline constexpr uint32_t kTimerACount = 0x1004;
inline constexpr uint32_t kDmaEndCount = 0x1006;
inline constexpr uint32_t kBusErrorCount = 0x1008;
inline constexpr uint32_t kToneTable = 0x4000;
inline constexpr uint32_t kOffTable = 0x4100;

// The YM2151 writes of a table at `at`: (register, data) pairs ended by 0xFF.
inline void Table(Asm& a, uint32_t at, const std::vector<std::pair<uint8_t, uint8_t>>& writes) {
  const uint32_t keep = a.pc;
  a.org(at);
  for (const auto& [r, d] : writes) a.b({r, d});
  a.b({0xFF});
  a.org(keep);
}

// The table writer at the label "writes": A0 walks the pairs.
inline void Writer(Asm& a) {
  a.label("writes").w({0x1218});                        // MOVE.B (A0)+,D1
  a.w({0x0C01, 0x00FF}).branch(0x6700, "done");         // CMPI.B #$FF,D1 / BEQ
  a.w({0x13C1}).l(0xE90001);                            // MOVE.B D1,$E90001
  a.w({0x13D8}).l(0xE90003).branch(0x6000, "writes");  // MOVE.B (A0)+,$E90003 / BRA
  a.label("done").w({0x4E75});                          // RTS
}

// The generic image: interrupts on, `init` run once, then the mailbox loop:
// a command is taken by writing 0 to 0xE00000; code 1 keys the YM2151 tone
// (A4 at 3.58 MHz), any other code keys it off; the program idles by
// reading 0xE00800. Handlers count their interrupts: level 6 at 0x1000, the
// MFP's YM2151 vector at 0x1002 (both also reset the timer-A flag), MFP
// timer A at 0x1004, the DMA end at 0x1006 and bus errors at 0x1008.
inline std::vector<uint8_t> GenericProgram(const std::function<void(Asm&)>& init = {}) {
  Asm a(0x10000);
  a.org(0).l(kStack).l(kEntry);
  a.vector(2, 0x3100);     // bus error
  a.vector(30, 0x3000);    // level 6 autovector
  a.vector(0x43, 0x3040);  // MFP YM2151
  a.vector(0x4D, 0x3080);  // MFP timer A
  a.vector(0x6A, 0x30C0);  // DMA end
  Table(a, kToneTable, boardtest::OpmToneWrites());
  Table(a, kOffTable, {{0x08, 0x00}});
  a.org(0x3000).count(kLevel6Count).opm(0x14, 0x15).w({0x4E73});
  a.org(0x3040).count(kMfpOpmCount).opm(0x14, 0x15).w({0x4E73});
  a.org(0x3080).count(kTimerACount).w({0x4E73});
  a.org(0x30C0).count(kDmaEndCount).w({0x4E73});
  a.org(0x3100).count(kBusErrorCount).w({0x508F, 0x4E73});  // ADDQ.L #8,SP (the access words) / RTE
  a.org(kEntry).w({0x46FC, 0x2000});  // MOVE.W #$2000,SR
  if (init) init(a);
  a.label("main").tst_b(0xE00000).branch(0x6700, "idle");
  a.move_b(0, 0xE00000).load_d0(0xE00001);
  a.w({0x0C00, 0x0001}).branch(0x6600, "off");  // CMPI.B #1,D0 / BNE
  a.w({0x41F9}).l(kToneTable).branch(0x6100, "writes").branch(0x6000, "idle");
  a.label("off").w({0x41F9}).l(kOffTable).branch(0x6100, "writes");
  a.label("idle").tst_b(0xE00800).branch(0x6000, "main");
  Writer(a);
  return a.Build();
}

// The stand-in "mxdrv.bin": reads the MDX area address from the parameter
// block at 0xC0, takes the key code at body byte 0 (area + 6) into the tone
// table, and polls 0xE00000: 1 keys the tone, 2 keys it off.
inline std::vector<uint8_t> StandInMxdrv() {
  Asm a(0x2000);
  a.org(0).l(0x0000FF00).l(kEntry);
  std::vector<std::pair<uint8_t, uint8_t>> tone = boardtest::OpmToneWrites();
  Table(a, 0x600, tone);
  Table(a, 0x700, {{0x08, 0x00}});
  // The key-code pair's data byte in the table.
  uint32_t kc_at = 0x600;
  for (const auto& [r, d] : tone) {
    if (r == 0x28) break;
    kc_at += 2;
  }
  a.org(kEntry);
  a.w({0x2079, 0x0000, 0x00C0});          // MOVEA.L $C0.L,A0
  a.w({0x13E8, 0x0006}).l(kc_at + 1);     // MOVE.B 6(A0),kc.L
  a.label("main").load_d0(0xE00000);
  a.w({0x0C00, 0x0001}).branch(0x6600, "two");
  a.w({0x41F9}).l(0x600).branch(0x6100, "writes").branch(0x6000, "main");
  a.label("two").w({0x0C00, 0x0002}).branch(0x6600, "main");
  a.w({0x41F9}).l(0x700).branch(0x6100, "writes").branch(0x6000, "main");
  Writer(a);
  return a.Build();
}

// A synthetic MDX: title, CR, 0x1A, the PDX name, its zero, the body.
inline std::vector<uint8_t> Mdx(const std::string& title, const std::string& pdx, const std::vector<uint8_t>& body) {
  std::vector<uint8_t> out(title.begin(), title.end());
  out.push_back(0x0D);
  out.push_back(0x0A);
  out.push_back(0x1A);
  out.insert(out.end(), pdx.begin(), pdx.end());
  out.push_back(0);
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

// A file the user's folder holds; returns its path.
inline std::string WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  return path;
}

// The user's player programs are opened by their plain names: the test runs
// in the folder that holds them.
struct InFolder {
  std::filesystem::path was = std::filesystem::current_path();
  explicit InFolder(const std::string& folder) { std::filesystem::current_path(folder); }
  ~InFolder() { std::filesystem::current_path(was); }
};

// A song file opened directly, as a dropped file is: the sound task's
// OpenFile with the extension bound to "x68k" and `type`.
struct FileTitle {
  std::unique_ptr<ssDriverConfig> entry;
  std::shared_ptr<ssBindConfig> binding;
  bool Open(const std::string& type, const std::string& ext, const std::string& path) {
    binding = std::make_shared<ssBindConfig>();
    binding->SetDriver("x68k");
    binding->SetDriverType(type);
    binding->AddExtension(ext);
    ssSoundTask::GetInstance().SetBindingLookup(
        [b = binding, ext](const std::string& e) -> std::shared_ptr<ssIfDriverConfig> { return e == ext ? b : nullptr; });
    entry = std::make_unique<ssDriverConfig>(true);
    entry->archive = path;
    return ssSoundTask::GetInstance().OpenFile(entry.get());
  }
};

}  // namespace x68ktest
