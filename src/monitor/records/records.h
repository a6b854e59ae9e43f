#pragma once
// The plain value records that carry what the monitor reads from the state
// home: jobs, events, series points and keys, and the two halves of a refresh
// pass.

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "json/value.h"
#include "monitor/records/job_live.h"
#include "monitor/records/point_stamp.h"
#include "monitor/records/warning.h"

namespace orvik::monitor {

// One job, as the job database, a remote shadow or an event mirror knows it.
struct JobSummary {
  std::string JobID;
  std::string Name;
  std::string Command;
  std::string Status;
  std::optional<std::int64_t> Pid;
  std::optional<std::int64_t> WorkerPid;
  std::optional<std::int64_t> ExitCode;
  std::string CreatedAt;
  std::string UpdatedAt;
  std::string StartedAt;
  std::string EndedAt;
  std::string StdoutPath;
  std::string StderrPath;
  std::string EventsPath;
  std::vector<std::string> Tags;
  std::int64_t EventCount = 0;
  // False while the job's events have not been counted yet (a long history
  // is counted over several passes); EventCount is then 0.
  bool EventCountKnown = true;
  std::string Notes;
  std::string RunJSON;
  std::string RemoteID;
  bool Shadow = false;
  // When the job's newest few events were written, newest (highest seq)
  // first, as the service stamped them; unreadable stamps are left out.
  // Read only for running jobs of the job database; empty otherwise.
  std::vector<std::chrono::system_clock::time_point> RecentEventTimes;
  // When the job's stdout or stderr file was last modified, the later of the
  // two; read (one stat each, no read) only for running jobs of the job
  // database, with RecentEventTimes.
  std::optional<std::chrono::system_clock::time_point> LogWrittenAt;
  // What the job's newest events say; read only for running jobs of the job
  // database (once more as one stops, which the model then keeps), empty
  // otherwise.
  LiveRef Live;
  // The short name of the job's home when the dashboard watches several;
  // empty with one.
  std::string Home;

  friend bool operator==(const JobSummary&, const JobSummary&) = default;
};

// One event of a job.
struct Event {
  std::string EventID;
  std::string JobID;
  std::int64_t Seq = 0;
  std::string Type;
  std::string Level;
  std::string Message;
  JsonObject Data;
  std::string Source;
  std::string CreatedAt;

  friend bool operator==(const Event&, const Event&) = default;
};

// One sample of a metric series: its own x and y, the event's stamp, and the
// stage label (owned through the stamp) kept at hand for segment cuts.
class Point {
 public:
  Point() = default;
  Point(StampRef stamp, double x, double y)
      : stamp_(std::move(stamp)), stage_(stamp_ ? stamp_->Stage().get() : nullptr), X(x), Y(y) {}
  // A point whose sequence number differs from the stamp's gets a stamp of
  // its own with the same texts.
  Point(const StampRef& stamp, std::int64_t seq, double x, double y);

  std::int64_t Seq() const { return stamp_ ? stamp_->Seq() : 0; }
  std::string_view EventID() const { return stamp_ ? stamp_->EventID() : std::string_view(); }
  std::string_view At() const { return stamp_ ? stamp_->At() : std::string_view(); }
  const std::string& Stage() const;
  const StampRef& Stamp() const { return stamp_; }
  // The stage label's identity: equal for points of one stage within a pass.
  const StageLabel* StageLabelOf() const { return stage_; }

  // Whether two points carry the same stage text; by address first.
  friend bool SameStage(const Point& a, const Point& b) {
    return a.stage_ == b.stage_ ||
           (a.stage_ != nullptr && b.stage_ != nullptr && a.stage_->text() == b.stage_->text());
  }

 private:
  StampRef stamp_;
  const StageLabel* stage_ = nullptr;  // owned by the stamp

 public:
  double X = 0;
  double Y = 0;
};

// Builds a point with its own stamp; convenient where sharing does not matter.
Point MakePoint(std::string eventID, std::int64_t seq, double x, double y, std::string at = "",
                std::string stage = "");

// The key of one series: (target job id, metric name).
struct SeriesKey {
  std::string JobID;
  std::string Metric;
  friend bool operator==(const SeriesKey&, const SeriesKey&) = default;
};

struct SeriesKeyHash {
  std::size_t operator()(const SeriesKey& k) const noexcept;
};

using SeriesMap = std::unordered_map<SeriesKey, std::vector<Point>, SeriesKeyHash>;
using EventMap = std::unordered_map<std::string, std::vector<Event>>;
using SeqMap = std::unordered_map<std::string, std::int64_t>;

// What the model asks one refresh pass for. A snapshot: the pass reads it on
// its own task while the model goes on changing.
struct RefreshRequest {
  std::vector<std::string> Targets;  // sorted, at most MaxOverlays
  SeqMap LastSeq;                    // missing job counts as 0
  std::vector<JobSummary> KnownJobs;
};

// One home of several watched at once, and why it is not live (stale,
// unreachable, ...); Problem is empty while it is.
struct HomeStatus {
  std::string Name;
  std::string Problem;
  friend bool operator==(const HomeStatus&, const HomeStatus&) = default;
};

// What one refresh pass returns. Empty maps stand for absent ones.
struct RefreshResult {
  std::vector<JobSummary> Jobs;
  bool JobsOK = false;
  EventMap Events;
  SeriesMap Points;
  SeqMap LastSeq;
  // Every occurrence of a warning in the pass, repeats included, and how
  // many of them are named in WarningList.
  std::int64_t Warnings = 0;
  std::int64_t WarningsNamed = 0;
  // The distinct named warnings (at most maxPassWarnings), and which
  // sources the pass read, for telling a warning that persists from one
  // that ended.
  std::vector<Warning> WarningList;
  WarningSources WarningsRead;
  std::int64_t Malformed = 0;
  std::string Mode = "sqlite";
  bool Stale = false;
  bool Fallback = false;
  bool Empty = false;
  // Some target had more new events than one pass reads: the next pass
  // should follow at once rather than after the tick.
  bool More = false;
  // Live remote shadows beyond the ones in Jobs, which were not read; -1
  // when there may be some but they could not be counted.
  std::int64_t RemoteLeftOut = 0;
  // Every home in the order given, when there are several; empty with one.
  std::vector<HomeStatus> Homes;
};

// One occurrence of a warning in the pass.
void AddWarning(RefreshResult& res, Warning w);

// The run time of a finished job in seconds, or nullopt when a time is
// missing, unreadable, or the end lies before the start.
std::optional<double> DurationSeconds(const JobSummary& job);

// The trimmed name, or the job id when the trimmed name is empty.
std::string DisplayName(const JobSummary& job);

}  // namespace orvik::monitor
