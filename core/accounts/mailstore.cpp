/*
 * Reads and writes the mail checker's stored settings: the mailbox rows, the five filter lists and
 * the Mailcheck options. Each mailbox is one registry value; MailAccountFromValue parses it and
 * the two MailAccountValue functions build it, and ReadMailAccounts and WriteMailAccounts apply
 * these to every value of the account key. LoadMailSettings and SaveMailSettings combine the
 * mailFields table with these lists, and saving writes every list that is present before the
 * options.
 */
#include "core/accounts/mailstore.h"

#include "core/accounts/storedpassword.h"
#include "core/settings/winreg.h"
#include "core/text/pub.h"
#include "platform/registry.h"

namespace tarrivo::core {

namespace {

namespace s = settings;

// Names and data are read through 256-byte buffers.
constexpr std::size_t kBufferBytes = 255;

// Keeps at most the first kBufferBytes characters: 300 characters give 255, and shorter text comes
// back whole.
std::string cut(std::string_view text) { return std::string(text.substr(0, std::min(text.size(), kBufferBytes))); }

// Ends the text at the first NUL byte, so a stored terminator and anything after it are dropped;
// data with no NUL is kept whole.
std::string textOf(const platform::RegValue& v) {
  std::string t(v.data.begin(), v.data.end());
  const std::size_t zero = t.find('\0');
  if (zero != std::string::npos) t.resize(zero);
  return t;
}

}  // namespace

// For data " srv [abc] ", trimmed to "srv [abc]", open is 4 and close is 8. The server is "srv",
// and the 3 characters from 5 are decoded as the password. Data with no "[" becomes the server
// whole, and the password stays empty.
MailAccountRow MailAccountFromValue(std::string_view name, std::string_view data) {
  MailAccountRow row;
  const std::string d = Trim(cut(data));
  const std::size_t open = d.find('[');
  row.server = Trim(d.substr(0, open));
  if (open != std::string::npos) {
    const std::size_t close = d.find(']');
    // With no "]", or one that comes before the "[", the password runs to the end of the data.
    const std::size_t end = close == std::string::npos || close < open ? d.size() : close;
    row.password = DecodeStoredPassword(std::string_view(d).substr(open + 1, end - open - 1));
  }
  const std::string n = cut(name);
  // A name with no "{" makes find return npos, so the whole trimmed name becomes the user.
  row.user = Trim(std::string_view(n).substr(0, n.find('{')));
  return row;
}

// Row 2 of user "bob" is stored as "bob{2}" and read back as "bob", so rows that share a user name
// still get distinct value names.
std::string MailAccountValueName(const MailAccountRow& row, std::size_t index) {
  return Trim(row.user) + "{" + std::to_string(index) + "}";
}

std::string MailAccountValueData(const MailAccountRow& row) {
  return Trim(row.server) + "[" + EncodeStoredPassword(row.password) + "]";
}

// A missing key gives nullopt, not an empty list, so callers can tell an absent key from an empty
// one.
std::optional<std::vector<MailAccountRow>> ReadMailAccounts() {
  const RegKey key = s::OpenKey(s::mailaccount::key);
  if (!key.isOpen()) return std::nullopt;
  std::vector<MailAccountRow> rows;
  for (const platform::RegValue& v : platform::RegListValues(key.handle()))
    rows.push_back(MailAccountFromValue(v.name, textOf(v)));
  return rows;
}

bool WriteMailAccounts(const std::vector<MailAccountRow>& rows) {
  const RegKey key = s::OpenKey(s::mailaccount::key, {}, true);
  std::vector<platform::RegValue> values;
  for (std::size_t i = 0; i < rows.size(); ++i)
    values.push_back(TextRegValue(MailAccountValueName(rows[i], i), MailAccountValueData(rows[i])));
  return key.replaceValues(values) == platform::ERROR_SUCCESS;
}

const settings::TextSetting& MailFilterSetting(MailFilter list) {
  static const settings::TextSetting* const all[kMailFilterCount] = {&s::rmailaddr::entry, &s::rmaillength::entry,
                                                                     &s::rmailmsgid::entry, &s::rmailtitle::entry,
                                                                     &s::rmaildeliver::entry};
  // A list number out of range falls back to table entry 0 and never reads past the table.
  return *all[list < kMailFilterCount ? static_cast<std::size_t>(list) : 0U];
}

std::optional<std::vector<std::string>> ReadMailFilter(MailFilter list) {
  const RegKey key = s::OpenKey(*MailFilterSetting(list).key);
  if (!key.isOpen()) return std::nullopt;
  std::vector<std::string> entries;
  for (const platform::RegValue& v : platform::RegListValues(key.handle())) {
    std::string e = Trim(cut(v.name));
    if (!e.empty()) entries.push_back(std::move(e));
  }
  return entries;
}

bool WriteMailFilter(MailFilter list, const std::vector<std::string>& entries) {
  const RegKey key = s::OpenKey(*MailFilterSetting(list).key, {}, true);
  std::vector<platform::RegValue> values;
  for (const std::string& e : entries) {
    std::string name = Trim(e);
    if (!name.empty()) values.push_back(TextRegValue(std::move(name), ""));
  }
  return key.replaceValues(values) == platform::ERROR_SUCCESS;
}

// Operators are tried in table order and may match anywhere in the entry. ">=5000" gives ">=", and
// "5000" gives an empty view.
std::string_view LengthOperatorOf(std::string_view entry) {
  for (std::string_view op : kLengthOperators)
    if (entry.find(op) != std::string_view::npos) return op;
  return {};
}

namespace {

using M = TMailSettings;

// Table order is write order: the switches in the order the page shows them.
const std::vector<TRecordField<M>>& mailFields() {
  namespace mc = s::mailcheck;
  static const std::vector<TRecordField<M>> f = {
      {&mc::CheckSummary, &M::summary},      {&mc::DeleteRubbish, &M::deleteRubbish},
      {&mc::checkDeliver, &M::checkDeliver}, {&mc::checkNoMsg, &M::checkNoMessage},
      {&mc::ClearMoreRub, &M::clearSurplus}, {&mc::autocheck, &M::autoCheck},
      {&mc::checkTime, &M::checkMinutes},    {&mc::ClearMoreRubNum, &M::surplusCount},
      {&mc::MailProg, &M::mailProgram},
  };
  return f;
}

// The order the filter lists are written in.
constexpr MailFilter kWriteOrder[] = {kFilterAddr, kFilterLength, kFilterMsgID, kFilterTitle, kFilterDeliver};

}  // namespace

TMailSettings LoadMailSettings() {
  TMailSettings m;
  // Without the key: the values the monitor's loader takes then.
  LoadFields(s::OpenKey(s::mailcheck::key), m, mailFields());
  m.mailboxes = ReadMailAccounts();
  for (std::size_t f = 0; f < kMailFilterCount; ++f) m.filters[f] = ReadMailFilter(static_cast<MailFilter>(f));
  return m;
}

TSaveStatus SaveMailSettings(const TMailSettings& m, const TMailSettings* before) {
  TSaveStatus status;
  // A failed list write is noted in status and saving goes on, so the other lists and the options
  // are still written.
  if (m.mailboxes && !WriteMailAccounts(*m.mailboxes)) status.note(kListNotWritten, RegKey(), s::mailaccount::key, {});
  for (MailFilter f : kWriteOrder) {
    if (m.filters[f] && !WriteMailFilter(f, *m.filters[f]))
      status.note(kListNotWritten, RegKey(), *MailFilterSetting(f).key, {});
  }
  const RegKey key = s::OpenKey(s::mailcheck::key, {}, true);
  SaveFields(key, m, mailFields(), status, s::mailcheck::key, {}, before);
  return status;
}

}  // namespace tarrivo::core
