// The schedule lists: rows named "0", "1", ... in list order.

#include "core/accounts/schedulestore.h"

namespace tarrivo::core {

namespace {

void saveRows(const settings::TextSetting& row, const std::vector<std::string>& texts, TSaveStatus& status) {
  std::vector<platform::RegValue> values;
  for (std::size_t i = 0; i < texts.size(); ++i) values.push_back(TextRegValue(ListRowName(i), ListRowData(texts[i])));
  const RegKey key = settings::OpenKey(*row.key, {}, true);
  status.note(key.replaceValues(values), key, *row.key, {});
}

}  // namespace

TScheduleRecord LoadScheduleRecord() {
  TScheduleRecord r;
  if (const auto rows = ReadListRows(settings::autodial::entry)) {
    r.dialing.emplace();
    for (const std::string& text : *rows) r.dialing->push_back(SplitScheduleRow(text));
  }
  if (const auto rows = ReadListRows(settings::program::entry)) {
    r.programs.emplace();
    for (const std::string& text : *rows) r.programs->push_back(SplitProgramRow(text));
  }
  return r;
}

TSaveStatus SaveScheduleRecord(const TScheduleRecord& r, const TScheduleRecord* before) {
  TSaveStatus status;
  // A list as it was loaded is not written again when the store holds
  // exactly its rows (it may hold them in another spelling).
  auto save = [&](const settings::TextSetting& entry, const auto& rows, const auto& loaded, auto join) {
    if (!rows) return;
    std::vector<std::string> texts;
    for (const auto& row : *rows) texts.push_back(join(row));
    if (before != nullptr && rows == loaded && ReadListRows(entry) == texts) return;
    saveRows(entry, texts, status);
  };
  const TScheduleRecord none;
  const TScheduleRecord& was = before != nullptr ? *before : none;
  save(settings::autodial::entry, r.dialing, was.dialing, [](const ScheduleRow& row) { return JoinScheduleRow(row); });
  save(settings::program::entry, r.programs, was.programs, [](const ProgramRow& row) { return JoinProgramRow(row); });
  return status;
}

}  // namespace tarrivo::core
