// Tone rows of the boards in drivers/sega.
#include "tests/drivers/board_fixture.h"
#include "tests/drivers/families/family_tone_rows.h"

namespace tonetable {

std::vector<Row> RowsSega() {
  return {
  };
}

}  // namespace tonetable
