#include "monitor/sources/live_events.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Exception.h>
#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string_view>

#include "base/rfc3339.h"
#include "json/json.h"
#include "monitor/series/series_store.h"
#include "monitor/sources/queries.h"
#include "monitor/sources/recent_events.h"

namespace orvik::monitor {

namespace {

constexpr int metricRow = appendedMetric;
constexpr int progressRow = appendedProgress;

using Stamps = std::vector<std::optional<std::chrono::system_clock::time_point>>;

struct LiveRow {
  std::int64_t seq = 0;
  int kind = 0;
  std::string at;
  std::string data;
};

// Steps a statement of the live reads; appends the metric and progress rows
// and returns how many rows there were, with the lowest and highest seq.
struct Stepped {
  int rows = 0;
  std::int64_t lowest = 0;
  std::int64_t highest = 0;
};

// With stamps, the stamps of the first (newest) recentEventSample rows are
// appended to it, whatever their type.
Stepped stepRows(SQLite::Statement& st, std::vector<LiveRow>& out, Stamps* stamps = nullptr) {
  Stepped s;
  while (st.executeStep()) {
    const std::int64_t seq = st.getColumn(0).getInt64();
    s.lowest = s.rows == 0 ? seq : std::min(s.lowest, seq);
    s.highest = s.rows == 0 ? seq : std::max(s.highest, seq);
    ++s.rows;
    const int kind = st.getColumn(1).getInt();
    const SQLite::Column at = st.getColumn(2);
    if (stamps != nullptr && s.rows <= recentEventSample) {
      stamps->push_back(at.isText() ? StampTime(std::string_view(
                                          at.getText(), static_cast<std::size_t>(at.getBytes())))
                                    : std::nullopt);
    }
    if (kind != metricRow && kind != progressRow) continue;
    out.push_back({seq, kind, liveText(at), liveText(st.getColumn(3))});
  }
  st.reset();
  return s;
}

// The rows a job's own range would read, taken from its appended rows when
// they are every row above seq: the newest limit of them by seq, their
// stamps, and the metric and progress rows among them. False when a row has
// no integer seq or one not above seq: only the range can tell then.
bool takeAppended(const std::vector<AppendedRow>& appended, std::int64_t seq, int limit,
                  std::vector<LiveRow>& out, Stamps& stamps, Stepped& s) {
  std::vector<const AppendedRow*> newest;
  newest.reserve(appended.size());
  for (const AppendedRow& row : appended) {
    if (!row.seq || *row.seq <= seq) return false;
    newest.push_back(&row);
  }
  std::sort(newest.begin(), newest.end(),
            [](const AppendedRow* a, const AppendedRow* b) { return *a->seq > *b->seq; });
  if (newest.size() > static_cast<std::size_t>(limit))
    newest.resize(static_cast<std::size_t>(limit));
  for (const AppendedRow* row : newest) {
    const std::int64_t at = *row->seq;
    s.lowest = s.rows == 0 ? at : std::min(s.lowest, at);
    s.highest = s.rows == 0 ? at : std::max(s.highest, at);
    ++s.rows;
    if (s.rows <= recentEventSample) stamps.push_back(StampTime(row->at));
    if (row->kind == metricRow || row->kind == progressRow) {
      out.push_back({at, row->kind, row->at, row->data});
    }
  }
  return true;
}

// The newest value of a series built from this pass's events, or nullopt.
std::optional<LiveValue> newestOf(const SeriesStore& store, const std::string& jobID,
                                  const char* metric) {
  const auto it = store.Points.find(SeriesKey{jobID, metric});
  if (it == store.Points.end() || it->second.empty()) return std::nullopt;
  return LiveValue{it->second.back().Y, it->second.back().Seq()};
}

// The value of the series at exactly seq, as the progress event wrote it.
std::optional<double> valueAt(const SeriesStore& store, const std::string& jobID,
                              const char* metric, std::int64_t seq) {
  const std::optional<LiveValue> v = newestOf(store, jobID, metric);
  if (!v || v->Seq != seq) return std::nullopt;
  return v->Value;
}

// Folds newer values into the kept ones, keeping the newest liveMetricCap by
// seq, sorted by name.
void mergeMetrics(std::vector<std::pair<std::string, LiveValue>>& kept, const SeriesStore& store,
                  const std::string& jobID) {
  for (const auto& [key, points] : store.Points) {
    if (key.JobID != jobID || points.empty()) continue;
    const LiveValue v{points.back().Y, points.back().Seq()};
    const std::string& metric = key.Metric;
    const auto it = std::find_if(kept.begin(), kept.end(),
                                 [&](const auto& entry) { return entry.first == metric; });
    if (it == kept.end()) {
      kept.emplace_back(metric, v);
    } else if (v.Seq >= it->second.Seq) {
      it->second = v;
    }
  }
  if (kept.size() > liveMetricCap) {
    std::nth_element(kept.begin(), kept.begin() + liveMetricCap, kept.end(),
                     [](const auto& a, const auto& b) { return a.second.Seq > b.second.Seq; });
    kept.resize(liveMetricCap);
  }
  std::sort(kept.begin(), kept.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
}

}  // namespace

void LiveReader::Read(ReadOnlyDB& db, std::vector<JobSummary>& jobs, const AppendedRows& appended) {
  ++pass_;
  if (db.Identity() != file_) {
    // Nothing read from another file says anything about this one.
    kept_.clear();
    file_ = db.Identity();
  }
  bool failed = false;
  for (JobSummary& job : jobs) {
    if (job.Shadow) continue;
    const bool running = job.Status == "running";
    // A job that stopped since the last pass is read one last time: what
    // it wrote as it ended (its final progress, say) is what it keeps.
    const auto found = running ? kept_.end() : kept_.find(job.JobID);
    if (!running && found == kept_.end()) continue;
    Kept& k = running ? kept_[job.JobID] : found->second;
    if (running) k.pass = pass_;
    bool read = false;
    if (!failed) {
      try {
        const bool known = appended.Since(k.readUpTo);
        k.readUpTo.reset();
        readJob(db, job.JobID, k, known ? appended.Of(job.JobID) : nullptr, known);
        k.readUpTo = appended.newest;
        read = true;
      } catch (const SQLite::Exception&) {
        // The same statement would fail the same way for every later job.
        failed = true;
      }
    }
    job.Live = k.live;
    // Times not read this pass are unknown, never an old pass's.
    if (running && read) {
      job.RecentEventTimes.clear();
      for (const auto& at : k.stamps) {
        if (at) job.RecentEventTimes.push_back(*at);
      }
    }
  }
  // A job that left the list or stopped running is read afresh if it
  // comes back (or runs again).
  std::erase_if(kept_, [this](const auto& entry) { return entry.second.pass != pass_; });
}

void LiveReader::readJob(ReadOnlyDB& db, const std::string& jobID, Kept& k,
                         const std::vector<AppendedRow>* appended, bool appendedKnown) {
  std::vector<LiveRow> rows;
  Stamps stamps;
  Stepped read;
  const bool taken =
      appendedKnown && (appended == nullptr ||
                        takeAppended(*appended, k.seq, options_.rowsPerPass, rows, stamps, read));
  if (!taken) {
    rows.clear();
    stamps.clear();
    SQLite::Statement& st = db.Prepared(liveEventsSQL);
    st.bindNoCopy(1, jobID);
    st.bind(2, static_cast<std::int64_t>(k.seq));
    st.bind(3, options_.rowsPerPass);
    read = stepRows(st, rows, &stamps);
  }
  if (read.rows == 0) {
    // Nothing new: the kept values stand as they are. The newest stamps are
    // read again all the same, since it is a job that writes nothing whose
    // stamps decide that it hangs, and a stamp may change in place.
    k.stamps = ReadNewestStamps(db, jobID);
    return;
  }
  // A job that wrote rows: the newest stamps are theirs, then the ones kept.
  for (std::size_t i = 0;
       stamps.size() < static_cast<std::size_t>(recentEventSample) && i < k.stamps.size(); ++i) {
    stamps.push_back(k.stamps[i]);
  }
  k.stamps = std::move(stamps);

  const bool sawProgress =
      std::any_of(rows.begin(), rows.end(), [](const LiveRow& r) { return r.kind == progressRow; });
  // Rows passed over between the last read and the oldest row read may
  // hold a newer progress than the one known, or the only one there is.
  if (!sawProgress && read.rows >= options_.rowsPerPass) {
    const std::int64_t floor = read.lowest < beforeAllSeq + options_.progressLookback
                                   ? beforeAllSeq
                                   : std::max(k.seq, read.lowest - options_.progressLookback);
    SQLite::Statement& lookup = db.Prepared(liveProgressSQL);
    lookup.bindNoCopy(1, jobID);
    lookup.bind(2, static_cast<std::int64_t>(floor));
    lookup.bind(3, static_cast<std::int64_t>(read.lowest));
    stepRows(lookup, rows);
  }
  k.seq = std::max(k.seq, read.highest);

  // Rows that say nothing of values (logs, stages) change nothing shown.
  if (rows.empty()) return;
  JobLive live = k.live ? *k.live : JobLive{};
  std::sort(rows.begin(), rows.end(),
            [](const LiveRow& a, const LiveRow& b) { return a.seq < b.seq; });
  std::vector<Event> events;
  events.reserve(rows.size());
  for (LiveRow& row : rows) {
    Event ev;
    ev.JobID = jobID;
    ev.Seq = row.seq;
    ev.Type = row.kind == metricRow ? "metric" : "progress";
    ev.CreatedAt = std::move(row.at);
    ev.Data = decoder_.DecodeData(row.data).first;
    CapDataTexts(ev.Data);
    events.push_back(std::move(ev));
  }

  const auto timeOf = [this](const Event& ev) {
    const std::optional<Instant> at = ParseRFC3339(ev.CreatedAt);
    return at ? at->TimePoint() : options_.clock();
  };
  for (const Event& ev : events) {
    if (ev.Type == "metric") {
      live.MetricAt = timeOf(ev);
      if (const auto it = ev.Data.find("_step"); it != ev.Data.end()) {
        if (const std::optional<double> step = numericValue(it->second)) {
          live.Step = *step;
          k.steps.Add(*live.MetricAt, *step);
        }
      }
    }
  }

  SeriesStore store = NewSeriesStore();
  store.Ingest(jobID, std::move(events), 0, 0);
  mergeMetrics(live.Metrics, store, jobID);
  live.Rate = k.steps.Rate();
  if (!live.Rate && k.progressOfCurrent) live.Rate = k.progress.Rate();

  const auto percent = store.Points.find(SeriesKey{jobID, "progress.percent"});
  if (percent == store.Points.end() || percent->second.empty()) {
    k.live = LiveRef(std::make_shared<const JobLive>(std::move(live)));
    return;
  }
  const std::vector<Point>& pcts = percent->second;
  if (!live.Percent || pcts.back().Seq() >= live.Percent->Seq) {
    live.Percent = LiveValue{pcts.back().Y, pcts.back().Seq()};
    live.Current = valueAt(store, jobID, "progress.current", live.Percent->Seq);
    live.Total = valueAt(store, jobID, "progress.total", live.Percent->Seq);
  }
  // The pace of progress in "current" where the newest event gives both
  // ends, else in percent; a change of unit starts the window afresh.
  const bool ofCurrent = live.Current && live.Total;
  if (ofCurrent != k.progressOfCurrent) k.progress.Clear();
  k.progressOfCurrent = ofCurrent;
  const auto current = store.Points.find(SeriesKey{jobID, "progress.current"});
  std::size_t c = 0;
  for (const Point& p : pcts) {
    const std::optional<Instant> at = ParseRFC3339(p.At());
    const auto when = at ? at->TimePoint() : options_.clock();
    if (!ofCurrent) {
      k.progress.Add(when, p.Y);
      continue;
    }
    if (current == store.Points.end()) break;
    const std::vector<Point>& cur = current->second;
    while (c < cur.size() && cur[c].Seq() < p.Seq()) ++c;
    if (c < cur.size() && cur[c].Seq() == p.Seq()) k.progress.Add(when, cur[c].Y);
  }
  if (!k.progress.empty()) {
    const double end = ofCurrent ? *live.Total : 100.0;
    const double position = ofCurrent ? *live.Current : live.Percent->Value;
    live.DoneAt = DoneAt(k.progress.newest().At, position, end, k.progress.Rate());
  }
  if (!live.Rate && ofCurrent) live.Rate = k.progress.Rate();
  k.live = LiveRef(std::make_shared<const JobLive>(std::move(live)));
}

}  // namespace orvik::monitor
