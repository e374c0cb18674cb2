#pragma once
// The dialing schedule (AutoDial) and the programs run with a connection
// (Program), as the schedule pages edit them: each list is replaced whole.

#include <optional>
#include <vector>

#include "core/settings/listrows.h"
#include "core/settings/recordcodec.h"

namespace tarrivo::core {

struct TScheduleRecord {
  // Loaded: nothing when the key does not exist. Saved: nothing leaves the
  // stored list as it is.
  std::optional<std::vector<ScheduleRow>> dialing;
  std::optional<std::vector<ProgramRow>> programs;
  bool operator==(const TScheduleRecord&) const = default;
};

TScheduleRecord LoadScheduleRecord();
// With `before` (what the pages held after loading), a list that holds what
// it held then is not written again when the store holds exactly its rows.
TSaveStatus SaveScheduleRecord(const TScheduleRecord& schedule, const TScheduleRecord* before = nullptr);

}  // namespace tarrivo::core
