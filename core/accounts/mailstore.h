#pragma once
// The mail checker's settings under "Mail": the mailboxes (Mail\Account)
// and the five filter lists (Mail\RMail_*), which the mail pages of the
// configuration program and the backup file both read and write.
//
// A mailbox is one value: name user + "{" + row index + "}" (the index keeps
// the names apart when one user name is used on several servers), data the
// POP3 server + "[" + the stored password + "]". Passwords are written in
// the "hex:" form (core/accounts/storedpassword.h); the plain complemented form of
// older stores is still read. A filter entry is a value name with empty data.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings/recordcodec.h"
#include "core/settings/settings.h"

namespace tarrivo::core {

struct MailAccountRow {
  std::string server;
  std::string user;
  std::string password;  // in clear (never shown or logged)
  bool operator==(const MailAccountRow&) const = default;
};

// One row from a stored value: the data is trimmed; the password is the text
// between the first "[" and the first "]", the server the text before the
// first "["; the user the trimmed name up to the first "{".
MailAccountRow MailAccountFromValue(std::string_view name, std::string_view data);
// The value name and data of row `index`.
std::string MailAccountValueName(const MailAccountRow& row, std::size_t index);
std::string MailAccountValueData(const MailAccountRow& row);

// The mailboxes in stored order; nothing when the key does not exist.
std::optional<std::vector<MailAccountRow>> ReadMailAccounts();
// Replaces the whole list in one change. False when the key cannot be
// created or written.
bool WriteMailAccounts(const std::vector<MailAccountRow>& rows);

// The five filter lists in the order the mail pages save them.
enum MailFilter : std::size_t {
  kFilterAddr,     // RMail_addr: sender addresses refused
  kFilterLength,   // RMail_Length: length conditions ("==5000", ">=5000", "<=5000")
  kFilterMsgID,    // RMail_msgID: message identifiers refused
  kFilterTitle,    // RMail_title: subjects refused
  kFilterDeliver,  // RMail_deliver: recipient addresses accepted
  kMailFilterCount
};
const settings::TextSetting& MailFilterSetting(MailFilter list);

// The trimmed value names in stored order; nothing when the key does not exist.
std::optional<std::vector<std::string>> ReadMailFilter(MailFilter list);
// Replaces the whole list in one change (empty entries left out).
bool WriteMailFilter(MailFilter list, const std::vector<std::string>& entries);

// The operators of a length condition, in the order they are looked for.
inline constexpr std::array<std::string_view, 3> kLengthOperators = {"==", ">=", "<="};
// The first operator found in `entry` (in the order above); empty when none.
std::string_view LengthOperatorOf(std::string_view entry);

// --- The mail checker's options (Mail\Mailcheck) with the mailboxes and
// the filter lists, as the mail pages edit them.
struct TMailSettings {
  bool summary = false;        // CheckSummary
  bool deleteRubbish = false;  // DeleteRubbish
  bool checkDeliver = false;
  bool checkNoMessage = false;  // checkNoMsg
  bool clearSurplus = false;    // ClearMoreRub
  bool autoCheck = false;       // autocheck
  std::string checkMinutes;     // checkTime, as typed
  std::string surplusCount;     // ClearMoreRubNum, as typed
  std::string mailProgram;      // MailProg
  // Loaded: nothing when the key does not exist. Saved: nothing leaves the
  // stored list as it is.
  std::optional<std::vector<MailAccountRow>> mailboxes;
  std::array<std::optional<std::vector<std::string>>, kMailFilterCount> filters;
  bool operator==(const TMailSettings&) const = default;
};

TMailSettings LoadMailSettings();
// With `before` (what the pages held after loading), only the options that
// differ from it and those the store does not hold yet are written; the
// lists given are written whole.
TSaveStatus SaveMailSettings(const TMailSettings& mail, const TMailSettings* before = nullptr);

}  // namespace tarrivo::core
