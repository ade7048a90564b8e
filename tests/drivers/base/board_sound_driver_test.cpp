#include "drivers/base/board_sound_driver.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "drivers/base/driver_info.h"
#include "drivers/base/driver_registry.h"
#include "tests/drivers/base/registry/fake_config.h"

// A named namespace: the factory pair has linkage, as a board's has.
namespace board_frame_test {

std::vector<std::string> events;

// Stands for a chip or timer the board makes: says when it goes.
struct Part {
  explicit Part(std::string name) : name(std::move(name)) {}
  ~Part() { events.push_back("delete " + name); }
  std::string name;
};

constexpr const char* kTag = "frame";
constexpr const char* kSubtypes[] = {"one", "two"};
const ssDriverTypeRecord kRecords[] = {{kTag, "one", {"One"}, {}, {}}, {kTag, "two", {"Two"}, {}, {}}, {}};

class FrameBoard : public ssBoardDriver {
 public:
  SS_BOARD_FACTORY_DECL;
  bool Open(ssIfDriverConfig*) override { return true; }
  void OnTimer(int) override {}
  bool Play(int) override { return true; }
  bool Stop() override { return true; }

  static FrameBoard* Instance() { return instance_; }
  int variant() const { return variant_; }
  Part* first = nullptr;
  Part* second = nullptr;

 private:
  explicit FrameBoard(int variant) : ssBoardDriver(1000.0), variant_(variant) {
    first = Own(new Part("first"));
    second = Own(new Part("second"));
    EXPECT_EQ(Own<Part>(nullptr), nullptr);
  }

  static inline FrameBoard* instance_ = nullptr;
  int variant_;
};

SS_BOARD_FACTORY_INDEXED(FrameBoard, kTag, kSubtypes, kRecords, 1);

}  // namespace board_frame_test

namespace {

using board_frame_test::events;
using board_frame_test::FrameBoard;

// The factory answers its own subtypes with one live driver at a time and
// the variant of the subtype; deleting the driver deletes what it owns, the
// last owned first, and only then frees the class for the next title.
TEST(BoardDriverFrame, FactoryOwnedPartsAndInstanceGoTogether) {
  testfam::FakeConfig other("frame", "three");
  EXPECT_EQ(FrameBoard::Create(&other), nullptr);
  testfam::FakeConfig family("other", "one");
  EXPECT_EQ(FrameBoard::Create(&family), nullptr);

  testfam::FakeConfig two("frame", "two");
  std::unique_ptr<ssSoundDriver> driver(FrameBoard::Create(&two));
  ASSERT_NE(driver, nullptr);
  EXPECT_EQ(FrameBoard::Instance(), driver.get());
  EXPECT_EQ(static_cast<FrameBoard*>(driver.get())->variant(), 2);
  EXPECT_EQ(FrameBoard::Create(&two), nullptr);  // one live driver

  events.clear();
  driver.reset();
  EXPECT_EQ(events, (std::vector<std::string>{"delete second", "delete first"}));
  EXPECT_EQ(FrameBoard::Instance(), nullptr);
  std::unique_ptr<ssSoundDriver> again(FrameBoard::Create(&two));
  EXPECT_NE(again, nullptr);
}

TEST(BoardDriverFrame, DescribeFillsThePanelAndToleratesNoPanel) {
  ssDriverInfo info;
  ssBoardDescribe(&info, "TITLE", driver_cpu::kZ80, driver_cpu::kNone, "YM2151", "MSM6295");
  EXPECT_EQ(info.GetTitle(), "TITLE");
  EXPECT_EQ(info.GetChipName(0), "YM2151");
  EXPECT_EQ(info.GetChipName(1), "MSM6295");
  EXPECT_EQ(info.GetChipName(2), "");
  ssBoardDescribe(nullptr, "TITLE", driver_cpu::kZ80, driver_cpu::kNone, "YM2151");
}

}  // namespace
