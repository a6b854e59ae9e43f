#include "monitor/records/records.h"

#include <functional>

#include "base/rfc3339.h"

namespace orvik::monitor {

const PointStamp& Point::stamp() const {
  static const PointStamp empty;
  return stamp_ ? *stamp_ : empty;
}

Point MakePoint(std::string eventID, std::int64_t seq, double x, double y, std::string at,
                std::string stage) {
  auto stamp = std::make_shared<const PointStamp>(
      PointStamp{std::move(eventID), std::move(at), std::move(stage)});
  return Point(std::move(stamp), seq, x, y);
}

std::size_t SeriesKeyHash::operator()(const SeriesKey& k) const noexcept {
  std::size_t h = std::hash<std::string>{}(k.JobID);
  return h ^ (std::hash<std::string>{}(k.Metric) + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2));
}

std::optional<double> DurationSeconds(const JobSummary& job) {
  if (job.StartedAt.empty() || job.EndedAt.empty()) return std::nullopt;
  auto start = ParseRFC3339(job.StartedAt);
  auto end = ParseRFC3339(job.EndedAt);
  if (!start || !end) return std::nullopt;
  double d = SecondsBetween(*start, *end);
  if (d < 0) return std::nullopt;
  return d;
}

std::string DisplayName(const JobSummary& job) {
  // Go-style TrimSpace: ASCII white space is what names carry in practice.
  auto isSpace = [](char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
  };
  size_t b = 0;
  size_t e = job.Name.size();
  while (b < e && isSpace(job.Name[b])) ++b;
  while (e > b && isSpace(job.Name[e - 1])) --e;
  if (b == e) return job.JobID;
  return job.Name.substr(b, e - b);
}

}  // namespace orvik::monitor
