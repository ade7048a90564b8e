// The PC hosts' processor registers for the driver panel. A host keeps a
// copy of its core's registers, taken after every run of the core (under
// the driver's lock, which the panel's refresh takes as well), and
// publishes it as the record that the panel's 80286, V30, uPD9002 or 80386
// rows read (drivers/base/register_sources.h), as a board's kit core is
// read after its Execute.
#pragma once

#include "drivers/base/register_sources.h"

struct PcCore;

class PcRegisterRecord {
 public:
  PcRegisterRecord() = default;
  // Withdraws the record it published.
  ~PcRegisterRecord();
  PcRegisterRecord(const PcRegisterRecord&) = delete;
  PcRegisterRecord& operator=(const PcRegisterRecord&) = delete;

  // The registers of the 80286 and V30 (i286_state) or of the IA-32 core
  // (ia32_state), copied and published; the other kind's record withdrawn.
  void KeepI286();
  void KeepIa32();
  // As the core the host runs.
  void Keep(const PcCore& core);

  const i286_register_record& I286() const { return i286_; }
  const ia32_register_record& Ia32() const { return ia32_; }

 private:
  void Withdraw();

  i286_register_record i286_{};
  ia32_register_record ia32_{};
};
