// The command block that the command library "mirlhub" shares between the
// running player (the server) and one command client at a time, and the
// library's entry points.
//
// The block is a wire format between processes: the offsets, widths and order
// below are fixed, integers are little-endian, and every text is a
// NUL-terminated byte string whose last byte the writer sets to 0. A reader
// bounds every text by its field, whatever the writer did.
//
// The handshake is the command word alone: the client writes the parameters,
// then the command number; the server reads the parameters only after the
// server semaphore has woken it, writes the result and the outputs, then
// clears the command word; the client reads the outputs only after it has
// seen 0.
#pragma once

#include <atomic>
#include <bit>
#include <cstddef>
#include <cstdint>

namespace hub {

// What Version answers; a player or client loads nothing further otherwise.
inline constexpr int32_t kVersion = 20140608;
// What MirlVersion answers.
inline constexpr int32_t kMirlVersion = 20211231;

inline constexpr size_t kTextSize = 1024;
inline constexpr size_t kRegisterDataSize = 4096;

// The volume of command 15: the player's mixing gain, 256 = unity (the gain
// of a title whose list sets no "total_mix"). A player clamps a value
// outside the range: above it a loud title clips to a square; below it the
// gain of a chip mixed at its usual level (128 to 256 of 256) truncates to
// a few steps, or to 0: silence.
inline constexpr int32_t kVolumeMin = 16;
inline constexpr int32_t kVolumeUnity = 256;
inline constexpr int32_t kVolumeMax = 1024;

// Command numbers; any other goes to the current driver's Command.
enum Command : int32_t {
  kIdle = 0,
  kTerminate = 1,
  kTitle = 2,             // title, major, sub
  kOverride = 3,          // the screen takes the remote-control mode
  kRelease = 4,           // the screen returns to the selector
  kList = 5,              // file name: write the title list
  kValue = 6,             // value query (not served)
  kText = 7,              // text query (not served)
  kChipRegisters = 8,     // chip index -> register data
  kChipRegisterSize = 9,  // chip index -> register-area size
  kCode = 10,
  kStop = 11,
  kLoad = 12,             // the load record, through the data pointer
  kReset = 13,
  kFile = 14,             // file name: open it as a dropped file
  kVolume = 15,
};

}  // namespace hub

// Command 12's record: four values and a text.
struct LoadRecord {
  int32_t id;
  int32_t value[3];
  char text[hub::kTextSize];
};
static_assert(sizeof(LoadRecord) == 1040);

struct CommandBlock {
  uint64_t client_word;    // 0x0000 non-zero while a client is attached
  uint64_t server_word;    // 0x0008 non-zero while a server is initialised
  int32_t command;         // 0x0010 0 = idle
  int32_t reserved;        // 0x0014 never written
  uint64_t data_pointer;   // 0x0018 commands 12, 13 and generic ones (the client's address)
  int32_t data_size;       // 0x0020
  int32_t result;          // 0x0024 written by the server
  char title[hub::kTextSize];      // 0x0028 command 2
  char major[hub::kTextSize];      // 0x0428 command 2: first-level folder
  char sub[hub::kTextSize];        // 0x0828 command 2: second-level folder
  char file_name[hub::kTextSize];  // 0x0C28 commands 5 and 14
  int32_t value_out;               // 0x1028 command 6
  int32_t text_index;              // 0x102C command 7
  char text_out[hub::kTextSize];   // 0x1030 command 7
  int32_t chip_index;              // 0x1430 commands 8 and 9
  uint8_t register_data[hub::kRegisterDataSize];  // 0x1434 command 8
  int32_t register_size;   // 0x2434 command 9
  int32_t code;            // 0x2438 command 10
  LoadRecord load;         // 0x243C command 12
  int32_t volume;          // 0x284C command 15
  uint64_t server_table;   // 0x2850 the server's ServerTable, in its own address space
};

static_assert(std::endian::native == std::endian::little, "the block's integers are little-endian");
static_assert(offsetof(CommandBlock, command) == 0x10);
static_assert(offsetof(CommandBlock, data_pointer) == 0x18);
static_assert(offsetof(CommandBlock, result) == 0x24);
static_assert(offsetof(CommandBlock, title) == 0x28);
static_assert(offsetof(CommandBlock, major) == 0x428);
static_assert(offsetof(CommandBlock, sub) == 0x828);
static_assert(offsetof(CommandBlock, file_name) == 0xC28);
static_assert(offsetof(CommandBlock, value_out) == 0x1028);
static_assert(offsetof(CommandBlock, text_out) == 0x1030);
static_assert(offsetof(CommandBlock, chip_index) == 0x1430);
static_assert(offsetof(CommandBlock, register_data) == 0x1434);
static_assert(offsetof(CommandBlock, register_size) == 0x2434);
static_assert(offsetof(CommandBlock, code) == 0x2438);
static_assert(offsetof(CommandBlock, load) == 0x243C);
static_assert(offsetof(CommandBlock, volume) == 0x284C);
static_assert(offsetof(CommandBlock, server_table) == 0x2850);
static_assert(sizeof(CommandBlock) == 10328);

// The words both processes poll are read and written whole, as atomics on
// the shared mapping.
inline int32_t command_load(CommandBlock& block) {
  return std::atomic_ref<int32_t>(block.command).load(std::memory_order_acquire);
}
inline void command_store(CommandBlock& block, int32_t command) {
  std::atomic_ref<int32_t>(block.command).store(command, std::memory_order_release);
}
// Clears the command word when it still holds `command`; false when another
// number has replaced it meanwhile (TerminateServer posts over a pending
// command).
inline bool command_clear(CommandBlock& block, int32_t command) {
  return std::atomic_ref<int32_t>(block.command).compare_exchange_strong(command, 0, std::memory_order_acq_rel);
}
inline uint64_t word_load(uint64_t& word) { return std::atomic_ref<uint64_t>(word).load(std::memory_order_acquire); }
inline void word_store(uint64_t& word, uint64_t value) {
  std::atomic_ref<uint64_t>(word).store(value, std::memory_order_release);
}

// InitializeServer hands the server the address of the command word; the
// block begins 0x10 bytes before it.
inline CommandBlock* command_block_of(void* command_word) {
  return reinterpret_cast<CommandBlock*>(static_cast<char*>(command_word) - offsetof(CommandBlock, command));
}

// The library's entry points. Every one answers a 32-bit integer: 1 for
// done, 0 for not done.
extern "C" {
using HubVersionFn = int32_t (*)();
// out: receives the address of the block's command word.
using HubInitializeServerFn = int32_t (*)(void** out);
// out: receives the client table, or null when another client holds the
// block (the answer is 1 then too).
using HubInitializeClientFn = int32_t (*)(void** out);
// Beside the client table: why the last command failed, as the player wrote
// it into the block's text field, copied into out (size bytes, ended by a
// 0); the answer is 1, or 0 without a block.
using HubGetResultTextFn = int32_t (*)(char* out, int32_t size);
}

// The server's two functions, in this order; published in the block's last
// word.
struct ServerTable {
  int32_t (*TerminateServer)();
  int32_t (*WaitClient)();
};

// The client's seventeen functions, in this order. Each Request entry posts
// one command and answers 1 when the server took it, 0 when not (another
// command pending, no live server, or the server ended while it waited).
struct ClientTable {
  int32_t (*RequestTitle)(const char* title, const char* major, const char* sub);
  int32_t (*RequestOverride)();
  int32_t (*RequestRelease)();
  int32_t (*RequestList)(const char* file_name);
  int32_t (*RequestValue)(int32_t* out);
  int32_t (*RequestText)(int32_t index, char* out /* 1024 bytes */);
  int32_t (*RequestChipRegisters)(int32_t index, uint8_t* out /* 4096 bytes */);
  int32_t (*RequestChipRegisterSize)(int32_t index, int32_t* out);
  int32_t (*RequestCode)(int32_t code);
  int32_t (*RequestStop)();
  int32_t (*RequestLoad)(int32_t id, int32_t value1, int32_t value2, int32_t value3, const char* text);
  int32_t (*RequestReset)();
  int32_t (*RequestCommand)(int32_t command, int32_t size);
  int32_t (*CloseClient)();
  int32_t (*GetResult)();
  int32_t (*RequestFile)(const char* path);
  int32_t (*RequestVolume)(int32_t volume);
};
