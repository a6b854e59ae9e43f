#include "monitor/series/series_store.h"

#include <cmath>
#include <limits>
#include <memory>
#include <utility>

namespace orvik::monitor {

namespace {

// Builds the points of one event. The event's texts are copied into one
// stamp, made on the first point, that all its points share.
class PointSink {
 public:
  PointSink(SeriesStore& store, const std::string& jobID, const Event& event, std::string stage)
      : store_(store), jobID_(jobID), event_(event), stage_(std::move(stage)) {
    x_ = static_cast<double>(event.Seq);
    if (auto it = event.Data.find("_step"); it != event.Data.end()) {
      if (auto step = numericValue(it->second)) x_ = *step;
    }
  }

  void append(const std::string& metric, double y) {
    if (!stamp_) {
      stamp_ =
          std::make_shared<const PointStamp>(PointStamp{event_.EventID, event_.CreatedAt, stage_});
    }
    store_.Points[SeriesKey{jobID_, metric}].emplace_back(stamp_, event_.Seq, x_, y);
  }

 private:
  SeriesStore& store_;
  const std::string& jobID_;
  const Event& event_;
  std::string stage_;
  double x_ = 0;
  std::shared_ptr<const PointStamp> stamp_;
};

void ingestMetric(SeriesStore& store, const std::string& jobID, const Event& event) {
  PointSink sink(store, jobID, event, eventStage(event.Data));
  for (const auto& [key, value] : event.Data) {
    if (!key.empty() && key.front() == '_') continue;
    if (key == "stage" || key == "phase") continue;
    if (auto y = numericValue(value)) {
      sink.append(key, *y);
    } else {
      ++store.Warnings;
    }
  }
}

void ingestProgress(SeriesStore& store, const std::string& jobID, const Event& event) {
  const JsonObject& data = event.Data;
  auto lookup = [&data](const char* key) -> std::optional<double> {
    auto it = data.find(key);
    return it == data.end() ? std::nullopt : numericValue(it->second);
  };
  const auto current = lookup("current");
  const auto total = lookup("total");
  auto percent = lookup("percent");
  if (!percent && current && total) {
    // The percentage with two decimals, computed in exactly this order.
    percent = *total != 0 ? std::round(*current / *total * 100 * 100) / 100 : 0.0;
  }

  PointSink sink(store, jobID, event, eventStage(data));
  if (data.contains("current")) {
    if (current) {
      sink.append("progress.current", *current);
    } else {
      ++store.Warnings;
    }
  }
  if (data.contains("total")) {
    if (total) {
      sink.append("progress.total", *total);
    } else {
      ++store.Warnings;
    }
  }
  if (percent) {
    sink.append("progress.percent", *percent);
  } else if (data.contains("percent")) {
    ++store.Warnings;
  }
}

// Keeps the newest cap entries; a non-positive cap keeps everything.
template <class T>
void keepNewest(std::vector<T>& list, std::int64_t cap) {
  if (cap <= 0 || list.size() <= static_cast<std::size_t>(cap)) return;
  list.erase(list.begin(), list.end() - cap);
}

}  // namespace

SeriesStore NewSeriesStore() {
  return SeriesStore{};
}

void SeriesStore::Ingest(const std::string& jobID, const std::vector<Event>& events,
                         std::int64_t seriesCap, std::int64_t eventCap) {
  if (events.empty()) return;
  for (const Event& event : events) {
    if (event.Type == "metric") {
      ingestMetric(*this, jobID, event);
    } else if (event.Type == "progress") {
      ingestProgress(*this, jobID, event);
    }
  }
  // Trimming once at the end keeps the same newest points as trimming after
  // every append, without shifting a long list again and again.
  for (auto& [key, points] : Points) {
    if (key.JobID == jobID) keepNewest(points, seriesCap);
  }
  auto& list = Events[jobID];
  list.insert(list.end(), events.begin(), events.end());
  keepNewest(list, eventCap);
}

std::optional<double> numericValue(const JsonValue& v) {
  const double* d = v.AsNumber();
  if (d == nullptr || std::isnan(*d)) return std::nullopt;
  if (*d > std::numeric_limits<double>::max() || *d < -std::numeric_limits<double>::max()) {
    return std::nullopt;
  }
  return *d;
}

std::string eventStage(const JsonObject& data) {
  for (const char* key : {"stage", "phase"}) {
    auto it = data.find(key);
    if (it == data.end()) continue;
    if (const std::string* s = it->second.AsString(); s != nullptr && !s->empty()) return *s;
  }
  return "";
}

std::int64_t lastSeqOf(const std::vector<Event>& events) {
  std::int64_t last = 0;
  for (const Event& e : events) {
    if (e.Seq > last) last = e.Seq;
  }
  return last;
}

void mergeStoreIntoResult(SeriesStore&& store, const RefreshRequest& /*req*/,
                          RefreshResult& result) {
  for (auto& [jobID, events] : store.Events) {
    if (events.empty()) continue;
    const std::int64_t last = lastSeqOf(events);
    auto& list = result.Events[jobID];
    list.insert(list.end(), std::make_move_iterator(events.begin()),
                std::make_move_iterator(events.end()));
    auto it = result.LastSeq.find(jobID);
    if (last > (it == result.LastSeq.end() ? 0 : it->second)) result.LastSeq[jobID] = last;
  }
  for (auto& [key, points] : store.Points) {
    if (points.empty()) continue;
    auto& list = result.Points[key];
    list.insert(list.end(), std::make_move_iterator(points.begin()),
                std::make_move_iterator(points.end()));
  }
  result.Warnings += store.Warnings;
  store = SeriesStore{};
}

}  // namespace orvik::monitor
