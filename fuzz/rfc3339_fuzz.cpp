// The RFC 3339 parser: accepted texts give a normalised instant that the
// canonical UTC form of the same instant parses back to.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "base/rfc3339.h"
#include "fuzz_check.h"

using namespace orvik;

namespace {

// The instant as "YYYY-MM-DDTHH:MM:SS.nnnnnnnnnZ", or "" outside years 0..9999.
std::string canonical(const Instant& t) {
  using namespace std::chrono;
  // Floor division, so an instant before the epoch lands on the day before it: seconds = -1 gives
  // (-1 - 86399) / 86400 = -1 and rest = 86399, which is 23:59:59, not day 0 with a negative rest.
  const std::int64_t day = t.seconds >= 0 ? t.seconds / 86400 : (t.seconds - 86399) / 86400;
  const std::int64_t rest = t.seconds - day * 86400;
  const year_month_day ymd{sys_days{days{day}}};
  const int year = static_cast<int>(ymd.year());
  // A year outside 0..9999 cannot be written with four digits, so the empty result tells the
  // caller to skip the round trip.
  if (year < 0 || year > 9999) return "";
  char buf[64];
  std::snprintf(buf, sizeof buf, "%04d-%02u-%02uT%02d:%02d:%02d.%09dZ", year,
                static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
                static_cast<int>(rest / 3600), static_cast<int>(rest / 60 % 60),
                static_cast<int>(rest % 60), static_cast<int>(t.nanos));
  return buf;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = fuzz::AsText(data, size);
  const auto parsed = ParseRFC3339(text);
  if (!parsed) return 0;

  // The shortest accepted form, "YYYY-MM-DDTHH:MM:SSZ", is 20 bytes.
  FUZZ_CHECK(text.size() >= 20);
  FUZZ_CHECK(parsed->nanos >= 0 && parsed->nanos < 1'000'000'000);
  FUZZ_CHECK(SecondsBetween(*parsed, *parsed) == 0);

  // The same instant in UTC with all nine fraction digits; an input with an offset or more
  // fraction digits must still parse back to an equal instant.
  const std::string utc = canonical(*parsed);
  if (!utc.empty()) {
    const auto again = ParseRFC3339(utc);
    FUZZ_CHECK(again.has_value() && *again == *parsed);
  }

  (void)parsed->TimePoint();
  return 0;
}
