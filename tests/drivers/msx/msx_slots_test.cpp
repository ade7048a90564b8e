// The cartridge mappers on their own: bank registers, what reads and what
// the Z80 fetches after each write, the SCC windows and the SCC+ RAM.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "cpu/env/cpumem.h"
#include "drivers/msx/msx_slots.h"
#include "sound/chips/k051649.h"

namespace {

// 64 KB: every byte of 8 KB bank n is 0x40 + n.
std::vector<uint8_t> BankedImage(size_t size = 0x10000) {
  std::vector<uint8_t> image(size);
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(0x40 + (i >> 13));
  return image;
}

struct MapperTest : ::testing::Test {
  void SetUp() override { cpumem_set_bus16_be(); }
  // The slot shown in pages 1 and 2, as the machine maps it when selected.
  static void Show(MSXSlot& slot) {
    slot.Map(1);
    slot.Map(2);
  }
  static uint8_t Fetch(uint16_t at) { return cpumem_fetch_opcode8(at); }
};

TEST_F(MapperTest, BankRegisterWrites) {
  const std::vector<uint8_t> image = BankedImage();
  struct Case {
    const char* name;
    std::function<std::unique_ptr<MSXSlot>()> make;
    uint16_t address;
    uint8_t value;
    uint16_t read_at;
    uint8_t expected;  // what reads and fetches at read_at after the write
  } cases[] = {
      {"konami4 0x6001 ignored", [&] { return std::make_unique<Konami4Slot>(image.data(), image.size(), nullptr); },
       0x6001, 5, 0x6000, 0x41},
      {"konami4 5 to 0x8000", [&] { return std::make_unique<Konami4Slot>(image.data(), image.size(), nullptr); },
       0x8000, 5, 0x8000, 0x45},
      {"konami4 bank 0 fixed", [&] { return std::make_unique<Konami4Slot>(image.data(), image.size(), nullptr); },
       0x4000, 5, 0x4000, 0x40},
      {"konami5 0x3E to 0x9000", [&] { return std::make_unique<Konami5Slot>(image.data(), image.size(), nullptr); },
       0x9000, 0x3E, 0x8000, 0x40 + 0x3E % 8},
      {"konami5 0x5800 ignored", [&] { return std::make_unique<Konami5Slot>(image.data(), image.size(), nullptr); },
       0x5800, 6, 0x4000, 0x40},
      {"ascii8 0x6800 bank 1", [&] { return std::make_unique<Ascii8Slot>(image.data(), image.size()); }, 0x6800, 7,
       0x6000, 0x47},
      {"ascii8 0x7800 bank 3", [&] { return std::make_unique<Ascii8Slot>(image.data(), image.size()); }, 0x7FFF, 4,
       0xA000, 0x44},
      {"ascii16 0x77FF bank 1", [&] { return std::make_unique<Ascii16Slot>(image.data(), image.size()); }, 0x77FF, 3,
       0x8000, 0x46},
      {"ascii16 0x5FFF ignored", [&] { return std::make_unique<Ascii16Slot>(image.data(), image.size()); }, 0x5FFF, 3,
       0x4000, 0x40},
      {"ascii16 0x6000 bank 0", [&] { return std::make_unique<Ascii16Slot>(image.data(), image.size()); }, 0x6000, 2,
       0x6000, 0x45},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<MSXSlot> slot = c.make();
    Show(*slot);
    slot->Write(c.address, c.value);
    EXPECT_EQ(slot->Read(c.read_at), c.expected);
    EXPECT_EQ(Fetch(c.read_at), c.expected);
    EXPECT_EQ(slot->Read(0x0000), 0xFF);
    EXPECT_EQ(slot->Read(0xC000), 0xFF);
  }
}

TEST_F(MapperTest, KonamiSccWindow) {
  const std::vector<uint8_t> image = BankedImage();
  ss051649 scc(ss051649::kTypeSCC);
  Konami5Slot slot(image.data(), image.size(), &scc);
  Show(slot);
  slot.Write(0x9000, 0x3F);
  EXPECT_TRUE(slot.IsSccEnabled());
  EXPECT_TRUE(scc.IsEnabled());
  EXPECT_EQ(slot.GetBank(2), 2);
  slot.Write(0x9810, 0x7A);  // channel 0's waveform byte 16
  EXPECT_EQ(scc.Read(0x10), 0x7A);
  EXPECT_EQ(slot.Read(0x9810), 0x7A);
  EXPECT_EQ(slot.Read(0x9000), 0x42);  // below the window: the ROM
  slot.Write(0x9000, 0x3E);
  EXPECT_FALSE(slot.IsSccEnabled());
  EXPECT_FALSE(scc.IsEnabled());
  EXPECT_EQ(slot.GetBank(2), 0x3E);
  EXPECT_EQ(slot.Read(0x9810), 0x40 + 0x3E % 8);
}

TEST_F(MapperTest, DacOfTheKonamiCartridge) {
  const std::vector<uint8_t> image = BankedImage();
  // A write into 0x5000-0x5FFF without a DAC does nothing; the banks stay.
  Konami4Slot slot(image.data(), image.size(), nullptr);
  slot.Write(0x5000, 0x80);
  for (int w = 0; w < 4; ++w) EXPECT_EQ(slot.GetBank(w), w);
}

TEST_F(MapperTest, SccPlusCartridge) {
  std::vector<uint8_t> ram(SccpSlot::kRamSize, 0xFF);
  ss051649 scc(ss051649::kType052539);
  SccpSlot slot(ram.data(), &scc);
  Show(slot);

  // Mode 0: no bank takes writes; 0x5000-0x6FFF is bank register 0, and
  // 0x13 selects bank 3 of the sixteen.
  slot.Write(0x5000, 0x13);
  EXPECT_EQ(slot.GetBank(0), 0x13);
  ram[3 * 0x2000 + 0x0123] = 0x3C;
  EXPECT_EQ(slot.Read(0x4123), 0x3C);
  EXPECT_EQ(Fetch(0x4123), 0x3C);
  slot.Write(0x4800, 0x05);  // 0x4000-0x4FFF: neither RAM nor a register
  EXPECT_EQ(slot.GetBank(0), 0x13);

  // Mode 0x10: all four banks are RAM; bank registers no longer change.
  slot.Write(0xBFFE, 0x10);
  for (int w = 0; w < 4; ++w) EXPECT_TRUE(slot.IsWritable(w)) << w;
  slot.Write(0x4000, 0x11);
  slot.Write(0x7000, 0x22);
  slot.Write(0xB7FF, 0x33);
  EXPECT_EQ(ram[3 * 0x2000], 0x11);
  EXPECT_EQ(ram[1 * 0x2000 + 0x1000], 0x22);
  EXPECT_EQ(ram[3 * 0x2000 + 0x17FF], 0x33);  // bank register 3 still holds 3
  EXPECT_EQ(slot.GetBank(1), 1);

  // Mode bits 0-2 and 5: banks 0 and 1 by their bits, bank 2 by 0x24.
  struct Mode {
    uint8_t value;
    bool writable[4];
  } modes[] = {{0x01, {true, false, false, false}},
               {0x02, {false, true, false, false}},
               {0x04, {false, false, false, false}},
               {0x24, {false, false, true, false}}};
  for (const Mode& m : modes) {
    slot.Write(0xBFFF, m.value);
    for (int w = 0; w < 4; ++w) EXPECT_EQ(slot.IsWritable(w), m.writable[w]) << int(m.value) << " " << w;
  }

  // SCC mode: the SCC at 0x9800 while bank register 2 is 0x3F.
  slot.Write(0xBFFE, 0x00);
  slot.Write(0x9000, 0x3F);
  slot.Write(0x9800, 0x44);
  EXPECT_EQ(scc.GetPage(), k051649::kSccPage);
  EXPECT_EQ(scc.Read(0x00), 0x44);
  EXPECT_EQ(slot.Read(0x9800), 0x44);

  // Mode 0x20 with bank register 3 = 0x80: the SCC moves to 0xB800.
  slot.Write(0xBFFE, 0x20);
  EXPECT_TRUE(slot.IsSccPlusMode());
  slot.Write(0xB000, 0x80);
  EXPECT_EQ(slot.GetBank(3), 0x80);
  slot.Write(0xB800, 0x55);
  EXPECT_EQ(scc.GetPage(), k051649::kSccPlusPage);
  EXPECT_EQ(slot.Read(0xB800), 0x55);
  EXPECT_NE(slot.Read(0x9800), 0x55);  // 0x9800 is the RAM's again
  EXPECT_EQ(slot.Read(0x9800), ram[(0x3F & 0x0F) * 0x2000 + 0x1800]);
}

}  // namespace
