// The panel's record: texts, chip names, the row layout SetCpus builds and
// a driver's own register view.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "drivers/base/driver_info.h"

namespace {

using namespace driver_cpu;

// Blank rows carry a null name, and a std::string can't be built from a null pointer. Mapping null
// to "" lets named and blank rows go through the same comparison, at the price that a null name
// and an empty one look alike here.
std::string name_of(const ssRegisterDef& d) { return d.name ? d.name : ""; }

struct Layout {
  ssRegisterDef rows[DRIVER_INFO_MAX_REGISTERS];
};

// Returns a zeroed copy filled by UpdateRegisters, so each call shows the panel's present rows and
// nothing left over from an earlier layout.
Layout layout(ssDriverInfo& panel) {
  Layout l{};
  panel.UpdateRegisters(l.rows);
  return l;
}

TEST(DriverInfo, NewPanelIsEmpty) {
  ssDriverInfo panel;
  EXPECT_EQ(panel.GetTitle(), "");
  EXPECT_EQ(panel.GetCpuText(), "");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(panel.GetChipName(i), "");
  EXPECT_EQ(panel.GetRegisterCount(), 0);
  EXPECT_EQ(panel.GetCpuCode(0), 0);
  EXPECT_EQ(panel.GetCpuView(), nullptr);
}

TEST(DriverInfo, ChipNamesFillInOrderAndStopAtThree) {
  ssDriverInfo panel;
  panel.AddChipName("YM2203");
  panel.AddChipName("MSM5232");
  EXPECT_EQ(panel.GetChipName(0), "YM2203");
  EXPECT_EQ(panel.GetChipName(1), "MSM5232");
  EXPECT_EQ(panel.GetChipName(2), "");

  // SetChipNames writes all three slots, and an empty text leaves its slot free. AddChipName then
  // takes the first free one, here index 1, without moving "DAC" at index 2.
  panel.SetChipNames("AY-3-8910", "", "DAC");
  panel.AddChipName("YM2151");  // fills the empty middle slot
  EXPECT_EQ(panel.GetChipName(1), "YM2151");
  panel.AddChipName("K007232");  // all three used: nothing changes
  EXPECT_EQ(panel.GetChipName(0), "AY-3-8910");
  EXPECT_EQ(panel.GetChipName(1), "YM2151");
  EXPECT_EQ(panel.GetChipName(2), "DAC");
  // An index outside 0..2, on either side, gives an empty text.
  EXPECT_EQ(panel.GetChipName(3), "");
  EXPECT_EQ(panel.GetChipName(-1), "");
}

TEST(DriverInfo, Z80And68000SitSideBySideWithOneBlankLine) {
  ssDriverInfo panel;
  panel.SetCpus(kZ80, kM68000);
  EXPECT_EQ(panel.GetCpuText(), "Z80, 68000");
  // 44 is 22 Z80 rows, 2 blank rows and 20 rows for the 68000. Two rows make one screen line, even
  // index on the left and odd on the right, so one blank line takes two rows and the second
  // processor starts on the left.
  ASSERT_EQ(panel.GetRegisterCount(), 44);
  Layout l = layout(panel);

  EXPECT_EQ(name_of(l.rows[0]), "AF");
  EXPECT_EQ(name_of(l.rows[1]), "AF'");
  EXPECT_EQ(name_of(l.rows[9]), "");  // blank partner of IX
  EXPECT_EQ(name_of(l.rows[12]), "PC");
  EXPECT_EQ(name_of(l.rows[20]), "IM");
  EXPECT_EQ(name_of(l.rows[21]), "IFF");
  EXPECT_EQ(l.rows[21].width, 1);
  for (int r : {22, 23}) {
    EXPECT_EQ(l.rows[r].name, nullptr) << r;
    EXPECT_EQ(l.rows[r].width, 0) << r;
  }
  // The second processor's rows are shifted by 22 + 2 = 24: D0 is its own row 0, A7 its row 15
  // (39), PC its row 16 (40) and SR its row 18 (42).
  EXPECT_EQ(name_of(l.rows[24]), "D0");
  EXPECT_EQ(l.rows[24].width, 4);
  EXPECT_EQ(name_of(l.rows[39]), "A7");
  EXPECT_EQ(name_of(l.rows[40]), "PC");
  EXPECT_EQ(l.rows[40].width, 3);
  EXPECT_EQ(name_of(l.rows[42]), "SR");
  EXPECT_EQ(l.rows[42].width, 2);
  // The first index past the count must have width 0, which marks a row without a register.
  EXPECT_EQ(l.rows[44].width, 0);

  // A later single processor replaces both.
  panel.SetCpus(kM68000, kNone);
  EXPECT_EQ(panel.GetCpuText(), "68000");
  EXPECT_EQ(panel.GetRegisterCount(), 20);
  l = layout(panel);
  EXPECT_EQ(name_of(l.rows[0]), "D0");
  EXPECT_EQ(l.rows[20].width, 0);
  // Row 24 held D0 in the layout before. A width here would mean that old rows survive a SetCpus
  // with a shorter layout.
  EXPECT_EQ(l.rows[24].width, 0);
}

// Name and number of rows of every code (and the codes sharing a layout).
TEST(DriverInfo, EveryProcessorCodeHasItsNameAndRowCount) {
  const struct {
    int32_t code;
    const char* name;
    // The count includes blank rows, also one at the end. The last named row can therefore lie
    // before rows - 1.
    int rows;
    const char* first;
    const char* last;  // last named row
  } cases[] = {
      {kZ80, "Z80", 22, "AF", "IFF"},          {kT5182, "T5182", 22, "AF", "IFF"},
      {kM68000, "68000", 20, "D0", "SR"},      {kM6809, "6809", 18, "A", "CC"},
      {kHuC6280, "HuC6280", 28, "   A", "MPR7"}, {kH8_3002, "H8/3002", 20, "E0", "CCR"},
      {kHD6309, "HD6309", 26, "A", "MD"},      {kI8039, "i8039", 16, "A", "R7"},
      {kUPD7751, "uPD7751", 16, "A", "R7"},    {kI8085, "i8085", 12, "AF", "SP"},
      {kM6502, "6502", 12, "A", "PSR"},        {kRP2A03, "RP2A03", 12, "A", "PSR"},
      {k5A22, "5A22", 12, "A", "PSW"},         {kM37710, "M37710", 22, "A", "PS"},
      {kI80286, "80286", 28, "AX", "FLG"},     {kV30, "V30", 28, "AW", "PSW"},
      {kHostV30, "V30", 28, "AW", "PSW"},      {kHostUPD9002, "uPD9002", 28, "AW", "PSW"},
      {kHostV20, "V20", 28, "AW", "PSW"},      {kV25, "V25", 28, "AW", "PSW"},
      {kI80386, "80386", 32, "EAX", "FLG"},    {kHD63701, "HD63701", 12, "A", "CC"},
      {kM6803, "M6803", 12, "A", "CC"},        {kLR35902, "LR35902", 12, "AF", "SP"},
      {kMN10200, "MN10200", 14, "D0", "IAGR"}, {kUPD7810, "uPD7810", 34, "EA", "PSW"},
      {kTMP90840, "TMP90840", 16, "AF", "SP"}, {kZ180, "Z180", 22, "AF", "IFF"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ssDriverInfo panel;
    panel.SetCpus(c.code);
    EXPECT_EQ(panel.GetCpuText(), c.name);
    ASSERT_EQ(panel.GetRegisterCount(), c.rows);
    Layout l = layout(panel);
    EXPECT_EQ(name_of(l.rows[0]), c.first);
    // Walks back over blank rows at the end. For the 68000 it starts at row 19, finds width 0 and
    // stops at row 18, SR; for the Z80 it stops at once on row 21, IFF. The test for last > 0
    // keeps the index inside the array.
    int last = c.rows - 1;
    while (last > 0 && l.rows[last].width == 0) --last;
    EXPECT_EQ(name_of(l.rows[last]), c.last);
    for (int r = 0; r < c.rows; ++r) {
      // A row is either named with 1 to 4 bytes or blank.
      if (l.rows[r].width == 0) {
        EXPECT_EQ(name_of(l.rows[r]), "") << r;
      } else {
        EXPECT_GE(l.rows[r].width, 1) << r;
        EXPECT_LE(l.rows[r].width, 4) << r;
        EXPECT_NE(name_of(l.rows[r]), "") << r;
      }
      EXPECT_EQ(l.rows[r].flags, 0);
    }
  }
}

TEST(DriverInfo, RowsBeyondSixtyFourAreCut) {
  ssDriverInfo panel;
  panel.SetCpus(kUPD7810, kI80386);  // 34 + 2 + 32 rows
  EXPECT_EQ(panel.GetCpuText(), "uPD7810, 80386");
  // The full layout would need 68 rows. The four past the limit, the 80386's own rows 28 to 31,
  // are dropped from the end while the earlier ones keep their places.
  EXPECT_EQ(panel.GetRegisterCount(), 64);
  Layout l = layout(panel);
  // The 80386 starts at 34 + 2 = 36, so its row 26, SS, lands on 62.
  EXPECT_EQ(name_of(l.rows[36]), "EAX");
  EXPECT_EQ(name_of(l.rows[62]), "SS");
}

TEST(DriverInfo, UnknownCodeGivesNoNameAndNoRows) {
  ssDriverInfo panel;
  panel.SetCpus(kZ80);
  // The Z80 set just before gives the unknown code something to remove; an empty panel would pass
  // without any clearing.
  panel.SetCpus(8);
  EXPECT_EQ(panel.GetCpuText(), "");
  EXPECT_EQ(panel.GetRegisterCount(), 0);
  // Codes are whole values: a code with the Z80 bit among others is unknown.
  panel.SetCpus(kZ80 | 2);
  EXPECT_EQ(panel.GetRegisterCount(), 0);
}

TEST(DriverInfo, UnknownFirstCodeLeavesSecondAtTheTop) {
  ssDriverInfo panel;
  panel.SetCpus(8, kM6502);
  // The unknown code adds no text and no separator either, so the name stands without a leading
  // comma.
  EXPECT_EQ(panel.GetCpuText(), "6502");
  EXPECT_EQ(panel.GetRegisterCount(), 12);
  EXPECT_EQ(name_of(layout(panel).rows[0]), "A");
}

TEST(DriverInfo, CpuTextReplacesTheNames) {
  ssDriverInfo panel;
  panel.SetCpus(kZ80, kZ80);
  EXPECT_EQ(panel.GetCpuText(), "Z80, Z80");
  panel.SetCpuText("Z80 x2");
  EXPECT_EQ(panel.GetCpuText(), "Z80 x2");
  // The text is independent of the layout: replacing it leaves the 22 + 2 + 22 rows of the two
  // Z80s in place.
  EXPECT_EQ(panel.GetRegisterCount(), 46);
}

TEST(DriverInfo, ResetClearsEverything) {
  ssDriverInfo panel;
  panel.SetTitle("EQUITES");
  panel.SetChipNames("AY-3-8910", "MSM5232", "DAC");
  panel.SetCpus(kZ80, kM68000);
  panel.Reset();
  EXPECT_EQ(panel.GetTitle(), "");
  EXPECT_EQ(panel.GetCpuText(), "");
  EXPECT_EQ(panel.GetChipName(0), "");
  EXPECT_EQ(panel.GetCpuCode(0), 0);
  EXPECT_EQ(panel.GetCpuCode(1), 0);
  EXPECT_EQ(panel.GetRegisterCount(), 0);
  // Checks the whole array, not just the rows below the count, since a count of 0 alone would hide
  // rows left behind.
  Layout l = layout(panel);
  for (const ssRegisterDef& d : l.rows) EXPECT_EQ(d.width, 0);
}

// A signal processor's view supplied by its driver.
class FakeDspView : public ssDriverInfoCPU {
public:
  int count = 3;
  // Changed between two reads in the test, to tell a live read from a stored copy.
  uint32_t pc = 0x123;
  // The argument is the variant given to SetCpuView, so one view class can name several chips: 1
  // gives "ES5510 #1", another value the plain name.
  std::string GetName(int64_t v) override { return v == 1 ? "ES5510 #1" : "ES5510"; }
  int GetRegisterCount() override { return count; }
  void GetRegisterValues(uint32_t values[DRIVER_INFO_MAX_REGISTERS]) override {
    // Row 1 gets neither a value nor a name, so the view has a blank row between its two
    // registers, like the built-in layouts.
    for (int i = 0; i < DRIVER_INFO_MAX_REGISTERS; ++i) values[i] = 0;
    values[0] = pc;
    values[2] = 0xABCDEF;
  }
  void GetRegisterDefs(ssRegisterDef defs[DRIVER_INFO_MAX_REGISTERS]) override {
    for (int i = 0; i < DRIVER_INFO_MAX_REGISTERS; ++i) defs[i] = {};
    defs[0] = {"PC", 2, 0};
    defs[2] = {"ACC", 3, 0};
  }
};

TEST(DriverInfo, OwnViewSuppliesNameRowsAndLiveValues) {
  ssDriverInfo panel;
  FakeDspView view;
  panel.SetCpus(kZ80);
  // Binding a view replaces the Z80 set before: the variant is stored in the view, the code
  // becomes kOwnView, and text and rows come from the view. The view is a local object of the
  // test, so the panel borrows it and must not free it.
  panel.SetCpuView(&view, 1);
  EXPECT_EQ(view.variant, 1);
  EXPECT_EQ(panel.GetCpuCode(0), kOwnView);
  EXPECT_EQ(panel.GetCpuText(), "ES5510 #1");
  EXPECT_EQ(panel.GetRegisterCount(), 3);
  Layout l = layout(panel);
  EXPECT_EQ(name_of(l.rows[0]), "PC");
  EXPECT_EQ(name_of(l.rows[2]), "ACC");
  EXPECT_EQ(l.rows[3].width, 0);  // the Z80 rows are gone

  uint32_t v[DRIVER_INFO_MAX_REGISTERS];
  view.pc = 0x456;  // the panel asks the view each time
  panel.GetRegisterValues(v);
  EXPECT_EQ(v[0], 0x456u);
  EXPECT_EQ(v[2], 0xABCDEFu);

  // SetCpus drops the view; a null view shows no registers.
  panel.SetCpus(kM6502);
  EXPECT_EQ(panel.GetCpuView(), nullptr);
  // Binds the view again first, so that the null call has a view to remove.
  panel.SetCpuView(&view, 0);
  panel.SetCpuView(nullptr, 0);
  EXPECT_EQ(panel.GetCpuCode(0), 0);
  EXPECT_EQ(panel.GetRegisterCount(), 0);
  // v still holds 0x456 and 0xABCDEF from the read above. Zeros prove that the panel writes the
  // whole array even when it has no registers to show.
  panel.GetRegisterValues(v);
  for (uint32_t x : v) EXPECT_EQ(x, 0u);
}

TEST(DriverInfo, OwnViewCountIsBounded) {
  ssDriverInfo panel;
  FakeDspView view;
  view.count = 1000;
  panel.SetCpuView(&view, 0);
  EXPECT_EQ(panel.GetRegisterCount(), DRIVER_INFO_MAX_REGISTERS);
  // The view is bound again after the change, so the check holds whether the panel takes the count
  // when bound or at each call. A negative count becomes 0 and 1000 becomes the array size, which
  // keeps loops over the rows in bounds.
  view.count = -5;
  panel.SetCpuView(&view, 0);
  EXPECT_EQ(panel.GetRegisterCount(), 0);
}

}  // namespace
