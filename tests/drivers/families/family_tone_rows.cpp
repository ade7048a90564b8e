/*
 * Joins the row lists of all groups into one table, built on the first call and shared by later
 * ones.
 */
#include "tests/drivers/families/family_tone_rows.h"

namespace tonetable {

const std::vector<Row>& Rows() {
  static const std::vector<Row> rows = [] {
    std::vector<Row> all;
    // A group's rows reach the table only if its function is listed here.
    for (std::vector<Row> (*group)() :
         {&RowsAToF, &RowsCapcomDataEast, &RowsDynaxVideoSystem, &RowsGToM, &RowsKonami, &RowsMachines, &RowsNToS,
          &RowsPcConsoles, &RowsSega, &RowsTaito, &RowsTechnosMisc, &RowsTToZ, &RowsTempo,
          &RowsGapsKToZ, &RowsGapsAToJ, &RowsGapsPc}) {
      std::vector<Row> part = group();
      all.insert(all.end(), part.begin(), part.end());
    }
    return all;
  }();
  return rows;
}

}  // namespace tonetable
