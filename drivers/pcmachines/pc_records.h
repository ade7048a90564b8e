// Driver-list rows of one PC player made from another's: the PC-9821
// players list the PC-9801 players' rows of the boards the PC-9821 has,
// under their own family and title.
#pragma once

#include <functional>
#include <vector>

#include "drivers/base/driver_registry.h"

namespace pcrecords {

// The rows of `source` (ending with an empty row) whose subtype `keep`
// accepts, in order, filed under `family`, the title's leading `old_prefix`
// replaced by `new_prefix`, without the option `drop` (null: none); then an
// empty row. The texts made live as long as the program.
std::vector<ssDriverTypeRecord> DeriveRows(const ssDriverTypeRecord* source, const char* family, const char* old_prefix,
                                           const char* new_prefix, const std::function<bool(const char*)>& keep,
                                           const char* drop = nullptr);

}  // namespace pcrecords
