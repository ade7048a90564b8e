// Log and linear level tables shared by the sound devices. A log value holds
// 1/8192 octave per unit above bit 0, which is the sign; the linear table
// turns the fraction of an octave back into a level.
#include <cmath>
#include <mutex>
#include <new>

#include "players/nesgb/nsf_engine.h"

namespace {

constexpr uint32_t kSilence = 0x1E000;  // 15 octaves down

int32_t linear[NSF_LINEAR_ENTRIES];
uint32_t log_table[257];
bool built = false;

void fill_linear(int32_t* table) {
  for (int j = 0; j < NSF_LINEAR_ENTRIES; ++j) {
    table[j] = static_cast<int32_t>(std::pow(2.0, 30.0 - double(j) / NSF_LINEAR_ENTRIES));
  }
}

// Entry i stands for the linear value i x 2^shift: trunc((30 - log2(i x
// 2^shift)) x 4096) x 2.
void fill_log(uint32_t* table, int entries, int shift) {
  table[0] = kSilence;
  for (int i = 1; i < entries; ++i) {
    const double octaves = 30.0 - (std::log2(double(i)) + shift);
    table[i] = static_cast<uint32_t>(std::trunc(octaves * 4096.0)) * 2;
  }
}

std::mutex copy_lock;
NsfLogTables* copy = nullptr;
int copy_references = 0;

}  // namespace

void nsf_init_log_tables() {
  if (built) return;
  fill_linear(linear);
  fill_log(log_table, 257, 22);
  built = true;
}

uint32_t nsf_to_log(int i) { return i >= 0 ? log_table[i] : log_table[-i] + 1; }

int32_t nsf_from_log(uint32_t a, uint32_t b) {
  const uint32_t s = a + b * 8192;
  if ((s >> 13) >= 30) return 0;
  const int32_t v = linear[(s >> 1) & 0xFFF] >> (s >> 13);
  return (s & 1) ? -v : v;
}

const NsfLogTables* nsf_acquire_log_tables() {
  std::lock_guard<std::mutex> hold(copy_lock);
  if (!copy) {
    copy = new (std::nothrow) NsfLogTables;
    if (!copy) return nullptr;
    fill_linear(copy->linear);
    fill_log(copy->log, 129, 23);
  }
  ++copy_references;
  return copy;
}

void nsf_release_log_tables(const NsfLogTables* tables) {
  std::lock_guard<std::mutex> hold(copy_lock);
  if (!tables || tables != copy || copy_references == 0) return;
  if (--copy_references == 0) {
    delete copy;
    copy = nullptr;
  }
}
