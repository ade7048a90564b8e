// The creation rule of every driver class of the program: while a driver of
// a class is alive the registry's second request for it is refused, and once
// it is deleted the next request builds a fresh one; the sound task opens two
// titles of one class in a row.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "core/sound_task.h"
#include "drivers/base/driver_registry.h"
#include "drivers/base/sound_driver.h"
#include "drivers/families/driver_families.h"
#include "titles/driver_config.h"

namespace {

struct Subtype {
  std::string family, type;
};

// Every family and subtype the program's drivers file a record for.
std::vector<Subtype> ProgramSubtypes() {
  ssRegisterProgramDrivers();  // once per process, as start-up does
  ssDriverRegistry& registry = ssDriverRegistry::GetInstance();
  std::vector<Subtype> out;
  for (const auto& [family, types] : registry.GetRecords())
    for (const auto& [type, record] : types) out.push_back({family, type});
  return out;
}

std::unique_ptr<ssDriverConfig> Title(const Subtype& s) {
  auto entry = std::make_unique<ssDriverConfig>();
  entry->SetDriver(s.family);
  entry->SetDriverType(s.type);
  return entry;
}

TEST(DriverCreation, ASecondRequestWhileOneIsAliveIsRefused) {
  const std::vector<Subtype> subtypes = ProgramSubtypes();
  ASSERT_GT(subtypes.size(), 20u);
  ssDriverRegistry& registry = ssDriverRegistry::GetInstance();
  int classes = 0;
  for (const Subtype& s : subtypes) {
    SCOPED_TRACE(s.family + "/" + s.type);
    const auto entry = Title(s);
    std::unique_ptr<ssSoundDriver> first(registry.CreateDriver(entry.get()));
    if (!first) continue;  // a record without a factory of its own (an alias)
    ++classes;
    EXPECT_EQ(registry.CreateDriver(entry.get()), nullptr);
    const std::type_info& kind = typeid(*first);
    first.reset();
    std::unique_ptr<ssSoundDriver> fresh(registry.CreateDriver(entry.get()));
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(typeid(*fresh), kind);
  }
  EXPECT_GT(classes, 20);
  ssSoundTask::DestroyInstance();
}

TEST(DriverCreation, TwoTitlesOfOneClassOpenInARow) {
  ProgramSubtypes();
  ssSoundTask& task = ssSoundTask::GetInstance();
  // Two subtypes of the Data East BurgerTime class; no archive, so each Open
  // fails softly and the driver stays current to show its error.
  const auto first = Title({"dataeast", "btime"});
  const auto second = Title({"dataeast", "disco"});
  task.OpenDriver(first.get());
  ssSoundDriver* a = task.GetDriver();
  ASSERT_NE(a, nullptr);
  const std::type_info& kind = typeid(*a);
  task.OpenDriver(second.get());
  ssSoundDriver* b = task.GetDriver();
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(typeid(*b), kind);
  EXPECT_EQ(task.GetCurrentTitle(), second.get());
  // While the task's driver lives, another request for its class is refused
  // and the caller gets nothing to report but the refusal.
  EXPECT_EQ(ssDriverRegistry::GetInstance().CreateDriver(second.get()), nullptr);
  ssSoundTask::DestroyInstance();
}

}  // namespace
