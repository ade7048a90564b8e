// A title of the family tone table as a user's title list gives it: the
// row's archives written into the user's folder (those the board reads
// besides its own are rewritten for each row, as rows may share their
// names), and the entry parsed from the title list a user would write.
#pragma once

#include <memory>
#include <string>

#include "tests/drivers/catalogue_play.h"
#include "tests/drivers/families/family_tone_rows.h"
#include "tests/support/user_setup.h"
#include "tests/support/zip_writer.h"
#include "titles/driver_config.h"
#include "titles/titlelist_reader.h"

namespace tonetable {

struct FixtureTitle {
  ssConfigList entries;
  ssDriverConfig* entry = nullptr;
  int code = 0;
};

// Null when an archive cannot be written or the list does not give one
// entry.
inline std::unique_ptr<FixtureTitle> MakeFixtureTitle(const Row& row, mirl_test::UserSetup& user) {
  boardtest::CatalogueTitle t = row.fixture();
  t.family = row.family;
  t.type = row.type;
  t.archive = "fixture_" + RowName(row);
  if (!mirl_test::WriteZip(user.file(t.archive + ".zip"), t.members)) return nullptr;
  for (const auto& [name, members] : t.extra_archives)
    if (!mirl_test::WriteZip(user.file(name + ".zip"), members)) return nullptr;
  auto title = std::make_unique<FixtureTitle>();
  ssTitleListContext context;
  context.archive_exists = [](const std::string&) { return true; };
  context.show_warning = [](const std::string&) {};
  titlelist_parse_memory(boardtest::CatalogueTitleList(t), "fixture.xml", title->entries, context);
  if (title->entries.size() != 1) return nullptr;
  title->entry = dynamic_cast<ssDriverConfig*>(title->entries[0].get());
  title->code = t.code;
  return title->entry ? std::move(title) : nullptr;
}

}  // namespace tonetable
