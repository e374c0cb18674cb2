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

TSaveStatus SaveScheduleRecord(const TScheduleRecord& r) {
  TSaveStatus status;
  if (r.dialing) {
    std::vector<std::string> texts;
    for (const ScheduleRow& row : *r.dialing) texts.push_back(JoinScheduleRow(row));
    saveRows(settings::autodial::entry, texts, status);
  }
  if (r.programs) {
    std::vector<std::string> texts;
    for (const ProgramRow& row : *r.programs) texts.push_back(JoinProgramRow(row));
    saveRows(settings::program::entry, texts, status);
  }
  return status;
}

}  // namespace tarrivo::core
