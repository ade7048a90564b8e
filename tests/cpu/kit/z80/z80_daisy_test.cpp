// The Z80's interrupt daisy chain given at init: the vector of the first
// requesting device, a device in service blocking the ones behind it, RETI
// reaching the device in service, reset reaching every device, and no chain
// at all leaving the acknowledge callback's byte.
#include <gtest/gtest.h>

#include <vector>

#include "cpu/env/cpu_info.h"
#include "cpu/env/cpumem.h"
#include "cpu/kit/z80/z80.h"
#include "tests/support/z80_ram.h"

namespace {

uint8_t ram[0x10000];

// Two devices: state, vector and the calls each received.
struct Device {
  int state = 0;
  int vector = 0;
  int acks = 0, retis = 0, resets = 0;
};
Device devices[2];

void DeviceReset(int p) { ++devices[p].resets; }
int DeviceState(int p) { return devices[p].state; }
int DeviceAcknowledge(int p) {
  ++devices[p].acks;
  devices[p].state = Z80_DAISY_IEO;
  return devices[p].vector;
}
void DeviceReturn(int p) {
  ++devices[p].retis;
  devices[p].state = 0;
}

const Z80DaisyEntry kChain[] = {
    {&DeviceReset, &DeviceState, &DeviceAcknowledge, &DeviceReturn, 0},
    {&DeviceReset, &DeviceState, &DeviceAcknowledge, &DeviceReturn, 1},
    {nullptr, nullptr, nullptr, nullptr, -1},
};

int64_t reg(int n) { return cpu_get_int(z80_info, CPU_INFO_REGISTER + n); }

// IM 2 with I = 20h; the table at 2000h sends vector 10h to 0100h and
// vector 20h to 0200h and FFh to 0300h, each routine EI; RETI. The main
// program is EI; JR $.
void Boot(const Z80DaisyEntry* chain) {
  for (Device& d : devices) d = Device{};
  devices[0].vector = 0x10;
  devices[1].vector = 0x20;
  std::fill(std::begin(ram), std::end(ram), 0);
  const uint8_t main[] = {0x31, 0x00, 0xF0, 0xED, 0x5E, 0x3E, 0x20, 0xED, 0x47, 0xFB, 0x18, 0xFE};
  std::copy(std::begin(main), std::end(main), ram);
  ram[0x2010] = 0x00, ram[0x2011] = 0x01;
  ram[0x2020] = 0x00, ram[0x2021] = 0x02;
  ram[0x20FF] = 0x00, ram[0x2100] = 0x03;  // FFh, the acknowledge's own byte, to 0300h
  for (uint16_t at : {0x0100, 0x0200, 0x0300}) ram[at] = 0xFB, ram[at + 1] = 0xED, ram[at + 2] = 0x4D;
  mirl_test::MapRam64K(ram);
  std::vector<uint8_t> blank(static_cast<size_t>(cpu_get_int(z80_info, CPU_INFO_CONTEXT_SIZE)), 0);
  z80_set_context(blank.data());
  z80_init(0, 0, chain, [](int) { return 0xFF; });
  z80_reset();
  z80_execute(100);  // to the JR $ with interrupts enabled
}

void Raise() {
  cpu_set_input_line(z80_info, 0, CPU_LINE_ASSERT);
  cpu_set_input_line(z80_info, 0, CPU_LINE_CLEAR);
}

TEST(Z80Daisy, ResetReachesEveryDevice) {
  Boot(kChain);
  EXPECT_EQ(devices[0].resets, 1);
  EXPECT_EQ(devices[1].resets, 1);
}

TEST(Z80Daisy, FirstRequestingDeviceGivesTheVectorAndRetiEndsItsService) {
  Boot(kChain);
  devices[1].state = Z80_DAISY_INT;
  Raise();
  EXPECT_EQ(reg(Z80_PC), 0x0200);
  EXPECT_EQ(devices[1].acks, 1);
  EXPECT_EQ(devices[0].acks, 0);
  z80_execute(20);  // EI; RETI
  EXPECT_EQ(devices[1].retis, 1);
  EXPECT_EQ(devices[1].state, 0);

  // Both request: the first of the chain wins.
  devices[0].state = Z80_DAISY_INT;
  devices[1].state = Z80_DAISY_INT;
  Raise();
  EXPECT_EQ(reg(Z80_PC), 0x0100);
  EXPECT_EQ(devices[0].acks, 1);
}

TEST(Z80Daisy, DeviceInServiceBlocksTheOnesBehindIt) {
  Boot(kChain);
  devices[0].state = Z80_DAISY_IEO;
  devices[1].state = Z80_DAISY_INT;
  Raise();
  // No device answers: the acknowledge callback's FFh selects the entry at
  // 20FFh.
  EXPECT_EQ(reg(Z80_PC), 0x0300);
  EXPECT_EQ(devices[1].acks, 0);
  z80_execute(20);
  EXPECT_EQ(devices[0].retis, 1);  // RETI reaches the device in service
  EXPECT_EQ(devices[1].retis, 0);
}

TEST(Z80Daisy, WithoutAChainTheCallbackGivesTheVector) {
  Boot(nullptr);
  devices[0].state = Z80_DAISY_INT;
  Raise();
  EXPECT_EQ(reg(Z80_PC), 0x0300);
  EXPECT_EQ(devices[0].acks, 0);
  z80_execute(20);
  EXPECT_EQ(devices[0].retis, 0);
  EXPECT_EQ(devices[0].resets, 0);
}

}  // namespace
