#pragma once
// A small JSON writer for the listings' --json output: one document per run,
// UTF-8, numbers as numbers. Record texts that are not valid UTF-8 keep
// their valid parts; each broken byte becomes U+FFFD, so the document always
// parses.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "core/text/datetime.h"

namespace tarrivo::cli {

class JsonWriter {
 public:
  JsonWriter& beginObject();
  JsonWriter& endObject();
  JsonWriter& beginArray();
  JsonWriter& endArray();
  JsonWriter& key(std::string_view name);
  JsonWriter& string(std::string_view text);
  // A number already written as JSON allows it ("12.3400"); anything else
  // (empty, "nan") is written as null.
  JsonWriter& number(std::string_view text);
  JsonWriter& integer(long long value);
  JsonWriter& boolean(bool value);
  JsonWriter& null();

  // The document with a final line end.
  std::string text() const { return out_ + "\n"; }

 private:
  void separate();
  std::string out_;
  std::vector<bool> first_;  // per open container: nothing written yet
  bool afterKey_ = false;
};

// True when `text` is a JSON number.
bool IsJsonNumber(std::string_view text);

// A local date and time of day (days since 1899-12-30) in ISO 8601 with the
// zone offset of that moment ("2004-03-11T20:30:00+08:00").
std::string IsoLocalTime(core::TDateTime moment);

// "YYYY-MM-DD HH:MM:SS" (or "YYYY-MM-DD") of the local zone as ISO 8601 with
// the zone; empty when `text` is not of that form.
std::string IsoOfLocalText(std::string_view text);

}  // namespace tarrivo::cli
