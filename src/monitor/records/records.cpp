/*
 * Helpers behind the plain records: building points that share an event's stamp, counting a pass's
 * warnings, hashing series keys, and deriving a job's run time and shown name. Points keep their
 * stage label through the stamp, so a point needing another sequence number gets a fresh stamp
 * with the same texts.
 */
#include "monitor/records/records.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <new>
#include <string_view>
#include <utility>

#include "base/rfc3339.h"
#include "base/utf8.h"

namespace orvik::monitor {

// A null stamp, or one whose seq already matches, is shared as it is; otherwise a new stamp copies
// id, time and stage, leaving the shared one unchanged.
Point::Point(const StampRef& stamp, std::int64_t seq, double x, double y)
    : Point(stamp && stamp->Seq() != seq
                ? PointStamp::Make(seq, stamp->EventID(), stamp->At(), stamp->Stage())
                : stamp,
            x, y) {}

const std::string& Point::Stage() const {
  static const std::string empty;
  return stage_ != nullptr ? stage_->text() : empty;
}

Point MakePoint(std::string eventID, std::int64_t seq, double x, double y, std::string at,
                std::string stage) {
  return Point(PointStamp::Make(seq, eventID, at, StageRef(stage)), x, y);
}

void AddWarning(RefreshResult& res, Warning w) {
  ++res.Warnings;
  // A repeat of a listed warning still counts as named, so once the list is full only new distinct
  // warnings go unnamed.
  if (addDistinct(res.WarningList, std::move(w))) ++res.WarningsNamed;
}

std::size_t SeriesKeyHash::operator()(const SeriesKey& k) const noexcept {
  std::size_t h = std::hash<std::string>{}(k.JobID);
  // Folds the metric hash into the job hash in the manner of Boost's hash_combine.
  return h ^ (std::hash<std::string>{}(k.Metric) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
}

std::optional<double> DurationSeconds(const JobSummary& job) {
  if (job.StartedAt.empty() || job.EndedAt.empty()) return std::nullopt;
  auto start = ParseRFC3339(job.StartedAt);
  auto end = ParseRFC3339(job.EndedAt);
  if (!start || !end) return std::nullopt;
  double d = SecondsBetween(*start, *end);
  // An end before the start gives nullopt rather than a negative run time.
  if (d < 0) return std::nullopt;
  return d;
}

namespace {

// Unicode white space (the White_Space property).
bool isWhiteSpace(char32_t r) {
  switch (r) {
    case 0x09:
    case 0x0A:
    case 0x0B:
    case 0x0C:
    case 0x0D:
    case 0x20:
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return r >= 0x2000 && r <= 0x200A;
  }
}

}  // namespace

const LiveValue* JobLive::metric(const std::string& name) const {
  // Metrics is kept sorted by name, so lower_bound finds the first entry not less than name, and
  // equality decides the match.
  const auto it =
      std::lower_bound(Metrics.begin(), Metrics.end(), name,
                       [](const auto& entry, const std::string& n) { return entry.first < n; });
  return it == Metrics.end() || it->first != name ? nullptr : &it->second;
}

std::string DisplayName(const JobSummary& job) {
  const std::string_view name = job.Name;
  // b starts past the end and e at 0, so an empty or all-space name leaves b >= e; "  ab " gives
  // b=2, e=4, "ab".
  std::size_t b = name.size();  // start of the first non-space character
  std::size_t e = 0;            // end of the last one
  for (std::size_t i = 0; i < name.size();) {
    const DecodedRune d = DecodeRune(name, i);
    if (!isWhiteSpace(d.rune)) {
      b = std::min(b, i);
      e = i + d.size;
    }
    i += d.size;
  }
  if (b >= e) return job.JobID;
  return std::string(name.substr(b, e - b));
}

}  // namespace orvik::monitor
