/*
 * Describes the "pcatdos" player as data, with a row table and a spec that borrows PCAT's board
 * matching under its own tag.
 */
#include "drivers/pcmachines/pcatdos_driver.h"

#include <string>

#include "drivers/base/driver_registry.h"
#include "drivers/pcmachines/pc98_record_parts.h"
#include "drivers/pcmachines/pcat_driver.h"

namespace {

constexpr const char* kTag = "pcatdos";

// The suffix is joined to the title by literal concatenation, so PCAT_BOARDS must pass each title
// as a string literal.
#define ROW(subtype, title, ...) {kTag, subtype, {title " + DOS3.30"}, DOS_FILES, {PCAT_HEAD, __VA_ARGS__, DOS_TAIL}},
const ssDriverTypeRecord kRecords[] = {PCAT_BOARDS(ROW){}};
#undef ROW

}  // namespace

const PcDosSpec PCATDOS::kSpec = {kTag, "PC/AT(DOS)", driver_cpu::kI80386, false, &PCAT::MatchBoard, &Records};

const ssDriverTypeRecord* PCATDOS::Records() { return kRecords; }
