// The frame of the Konami sound boards whose processor sees a 64 KB image:
// the image, the port array, the vector byte the interrupt acknowledge
// hands over, and the processor's memory handlers that pass each access to
// the live board's Read and Write.
//
// A board derives as `class Board : public ssKonamiBoard<Board>` (the
// second argument names what a read gives while no board is live, 0xFF by
// default; the third how the processor's acknowledge answers), keeps
// `static Board* Instance()`, declares the base its friend and gives
// `uint8_t Read(uint16_t)` and `void Write(uint16_t, uint8_t)`. Its Open
// starts the processor with the frame's start for its kind (StartImageZ80,
// StartBankedZ80 or BeginZ80 and a map of its own; Begin6809), installs
// ReadHandler/WriteHandler over its chips' addresses and ends the map with
// StartProcessor (a Z80 on the port array), StartCpu or Start6809.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/s98_writer.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/m6809/m6809.h"
#include "cpu/kit/z80/z80.h"
#include "drivers/base/board_sound_driver.h"
#include "drivers/konami/konami_board.h"

// How AcknowledgeIrq answers: kHold clears a held line and gives the board's
// vector byte (0xFF without a board), as the Z80 boards' Init takes it;
// kRemembered clears the line the board remembers and gives 0, as the 6809
// boards' InitWithAck takes it.
enum class ssKonamiAck { kHold, kRemembered };

template <class Board, uint32_t kOpenBus = 0xFF, ssKonamiAck kAck = ssKonamiAck::kHold>
class ssKonamiBoard : public ssBoardDriver {
 public:
  static constexpr size_t kImageSize = 0x10000;

  // The processor's reads and writes of the handler ranges, given to the
  // live board (a read without one gives kOpenBus).
  static uint32_t ReadHandler(uint32_t address) {
    Board* board = Board::Instance();
    return board ? board->Read(static_cast<uint16_t>(address)) : kOpenBus;
  }
  static void WriteHandler(uint32_t address, uint32_t value) {
    if (Board* board = Board::Instance()) board->Write(static_cast<uint16_t>(address), static_cast<uint8_t>(value));
  }
  // The interrupt acknowledge (see ssKonamiAck).
  static int AcknowledgeIrq(int line) {
    Board* board = Board::Instance();
    if constexpr (kAck == ssKonamiAck::kHold)
      return board ? board->cpu_.AcknowledgeHold(line, board->vector_) : 0xFF;
    else
      return board ? board->cpu_.AcknowledgeRemembered(line, 0) : 0;
  }

  const uint8_t* GetImage() const { return image_; }
  int GetLine(int line) const { return cpu_.GetLine(line); }
  // The board's S98 log (null unless the board opened one).
  S98Writer* GetS98() const { return s98_; }

 protected:
  explicit ssKonamiBoard(double cpu_clock) : ssBoardDriver(cpu_clock) {}
  ~ssKonamiBoard() override { ssKonamiReleasePorts(ports_); }

  // The Z80 set up with AcknowledgeIrq and the vector byte 0xFF; the
  // board's map follows.
  void BeginZ80() {
    vector_ = 0xFF;
    cpu_.Init(&z80_info, &AcknowledgeIrq);
  }
  // A big-endian 16-bit bus with 0x0000-0x7FFF (opcodes and reads) from the
  // start of `code`.
  static void MapZ80Low(const uint8_t* code) {
    cpumem_set_bus16_be();
    cpumem_map_rom(0x0000, 0x7FFF, code);
  }
  // A Z80 on the image (BeginZ80, then ssKonamiMapZ80Image with RAM over
  // ram_start-ram_end); the board's handlers follow.
  void StartImageZ80(uint32_t ram_start, uint32_t ram_end) {
    BeginZ80();
    ssKonamiMapZ80Image(image_, ram_start, ram_end);
  }
  // A Z80 on banked code: BeginZ80, MapZ80Low on `code` and the window
  // 0x8000-0xBFFF on its offset 0x8000 (ssKonamiMapZ80Window). The board's
  // RAM and handlers follow.
  void StartBankedZ80(const uint8_t* code, size_t code_size) {
    BeginZ80();
    MapZ80Low(code);
    ssKonamiMapZ80Window(code, code_size, 0x8000);
  }
  // A 6809 whose opcodes come from the whole image (ssKonamiInit6809 with
  // AcknowledgeIrq); the board's reads and writes follow, then Start6809.
  void Begin6809() {
    ssKonamiInit6809(cpu_, &m6809_info, &AcknowledgeIrq);
    cpumem_map_fetch(0x0000, 0xFFFF, image_);
  }
  // After a 6809 board's map: the processor started (StartCpu) with its
  // IRQ and FIRQ clear. The core keeps its lines across titles: a request a
  // previous board left held would be taken again and again, since no
  // record of it is left to release it.
  void Start6809() {
    StartCpu();
    cpu_.SetRememberedLine(M6809_IRQ_LINE, CPU_LINE_CLEAR);
    cpu_.SetRememberedLine(M6809_FIRQ_LINE, CPU_LINE_CLEAR);
  }
  // ReadHandler and WriteHandler over first-last.
  static void InstallBus(uint32_t first, uint32_t last) {
    cpumem_install_read(first, last, &ReadHandler);
    cpumem_install_write(first, last, &WriteHandler);
  }
  // After the board's handlers: the map finished and the processor started
  // on the port array (ssKonamiStartZ80); the base then leaves it.
  void StartProcessor() {
    ssKonamiStartZ80(cpu_, ports_);
    opened_ = true;
  }

  // The S98 log, when the board keeps one (made with Own): Play starts it,
  // Stop closes it (CloseLog, under the driver's lock).
  void StartLog() {
    if (s98_) s98_->Start();
  }
  void CloseLog() {
    auto guard = LockGuard();
    if (s98_) s98_->Close();
  }

  S98Writer* s98_ = nullptr;
  int vector_ = 0xFF;
  uint8_t image_[kImageSize] = {};
  // The port array of a Z80 board (see ssKonamiInstallPorts).
  uint8_t ports_[256] = {};
};
