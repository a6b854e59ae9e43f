#include "monitor/series/series_store.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace orvik::monitor {

namespace {

// The series of the job being ingested, by metric name: found once per name
// and pass instead of hashing the full key for every point.
using seriesIndex = std::unordered_map<std::string_view, std::vector<Point>*>;

// Builds the points of one event. The event's texts are copied into one
// stamp, made on the first point, that all its points share.
class PointSink {
 public:
  PointSink(SeriesStore& store, seriesIndex& index, const std::string& jobID, const Event& event)
      : store_(store), index_(index), jobID_(jobID), event_(event) {
    x_ = static_cast<double>(event.Seq);
    // A step that is not finite places nothing: the sequence number does.
    if (auto it = event.Data.find("_step"); it != event.Data.end()) {
      if (auto step = numericValue(it->second); step && std::isfinite(*step)) x_ = *step;
    }
  }

  void append(const std::string& metric, double y) {
    if (!stamp_) {
      stamp_ = PointStamp::Make(event_.Seq, event_.EventID, event_.CreatedAt,
                                store_.internStage(eventStage(event_.Data)));
    }
    std::vector<Point>*& series = index_[metric];
    if (series == nullptr) {
      auto [it, fresh] = store_.Points.try_emplace(SeriesKey{jobID_, metric});
      series = &it->second;
      // The index keys view the map's own copy of the name, which stays put.
      auto node = index_.extract(metric);
      node.key() = it->first.Metric;
      index_.insert(std::move(node));
    }
    series->emplace_back(stamp_, x_, y);
  }

 private:
  SeriesStore& store_;
  seriesIndex& index_;
  const std::string& jobID_;
  const Event& event_;
  double x_ = 0;
  StampRef stamp_;
};

void ingestMetric(SeriesStore& store, seriesIndex& index, const std::string& jobID,
                  const Event& event) {
  PointSink sink(store, index, jobID, event);
  for (const auto& [key, value] : event.Data) {
    if (!key.empty() && key.front() == '_') continue;
    if (key == "stage" || key == "phase") continue;
    if (auto y = numericValue(value)) {
      sink.append(key, *y);
    } else {
      store.warnNotNumber(jobID, key, &value);
    }
  }
}

void ingestProgress(SeriesStore& store, seriesIndex& index, const std::string& jobID,
                    const Event& event) {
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

  PointSink sink(store, index, jobID, event);
  if (const auto it = data.find("current"); it != data.end()) {
    if (current) {
      sink.append("progress.current", *current);
    } else {
      store.warnNotNumber(jobID, "current", &it->second);
    }
  }
  if (const auto it = data.find("total"); it != data.end()) {
    if (total) {
      sink.append("progress.total", *total);
    } else {
      store.warnNotNumber(jobID, "total", &it->second);
    }
  }
  if (percent) {
    sink.append("progress.percent", *percent);
  } else if (const auto it = data.find("percent"); it != data.end()) {
    store.warnNotNumber(jobID, "percent", &it->second);
  }
}

// Keeps the newest cap entries; a non-positive cap keeps everything.
template <class T>
void keepNewest(std::vector<T>& list, std::int64_t cap) {
  if (cap <= 0 || list.size() <= static_cast<std::size_t>(cap)) return;
  list.erase(list.begin(), list.end() - cap);
}

// Moves `from` onto the end of `to`; a list the result does not have yet is
// handed over whole instead of element by element.
template <class T>
void appendMoved(std::vector<T>& to, std::vector<T>& from) {
  if (to.empty()) {
    to.swap(from);
    return;
  }
  to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
}

}  // namespace

SeriesStore NewSeriesStore() {
  return SeriesStore{};
}

void SeriesStore::warnNotNumber(const std::string& jobID, const std::string& key,
                                const JsonValue* value) {
  ++Warnings;
  const char* what = "not a number";
  if (value == nullptr || value->IsNull()) {
    what = "null, not a number";
  } else if (value->AsString() != nullptr) {
    what = "text, not a number";
  } else if (value->AsBool() != nullptr) {
    what = "true/false, not a number";
  } else if (value->AsArray() != nullptr) {
    what = "a list, not a number";
  } else if (value->AsObject() != nullptr) {
    what = "an object, not a number";
  } else if (value->AsNumber() != nullptr) {
    what = "a number out of range";
  }
  if (addDistinct(WarningList, Warning{WarningSource::eventData, jobID, key, what})) {
    ++WarningsNamed;
  }
}

StageRef SeriesStore::internStage(std::string_view text) {
  if (text != lastStage_.text()) lastStage_ = StageRef(text);
  return lastStage_;
}

void SeriesStore::Ingest(const std::string& jobID, std::vector<Event> events,
                         std::int64_t seriesCap, std::int64_t eventCap) {
  if (events.empty()) return;
  seriesIndex index;
  for (const Event& event : events) {
    if (event.Type == "metric") {
      ingestMetric(*this, index, jobID, event);
    } else if (event.Type == "progress") {
      ingestProgress(*this, index, jobID, event);
    }
  }
  // Trimming once at the end keeps the same newest points as trimming after
  // every append, without shifting a long list again and again.
  for (auto& [key, points] : Points) {
    if (key.JobID == jobID) keepNewest(points, seriesCap);
  }
  // Only the events that survive the cap are moved over.
  auto& list = Events[jobID];
  std::size_t skip = 0;
  if (eventCap > 0 && events.size() > static_cast<std::size_t>(eventCap)) {
    skip = events.size() - static_cast<std::size_t>(eventCap);
  }
  list.insert(list.end(),
              std::make_move_iterator(events.begin() + static_cast<std::ptrdiff_t>(skip)),
              std::make_move_iterator(events.end()));
  keepNewest(list, eventCap);
}

std::optional<double> nonFiniteText(std::string_view text) {
  bool negative = false;
  if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
    negative = text.front() == '-';
    text.remove_prefix(1);
  }
  auto is = [text](std::string_view word) {
    return text.size() == word.size() &&
           std::equal(text.begin(), text.end(), word.begin(), [](char a, char b) {
             return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
           });
  };
  // A NaN has no sign worth showing; "-nan" is how C's printf writes some.
  if (is("nan")) return std::numeric_limits<double>::quiet_NaN();
  if (is("inf") || is("infinity")) {
    return negative ? -std::numeric_limits<double>::infinity()
                    : std::numeric_limits<double>::infinity();
  }
  return std::nullopt;
}

std::optional<double> numericValue(const JsonValue& v) {
  if (const double* d = v.AsNumber()) return *d;
  if (const std::string* s = v.AsString()) return nonFiniteText(*s);
  return std::nullopt;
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
    appendMoved(result.Events[jobID], events);
    auto it = result.LastSeq.find(jobID);
    if (last > (it == result.LastSeq.end() ? 0 : it->second)) result.LastSeq[jobID] = last;
  }
  for (auto& [key, points] : store.Points) {
    if (points.empty()) continue;
    appendMoved(result.Points[key], points);
  }
  result.Warnings += store.Warnings;
  result.WarningsNamed += store.WarningsNamed;
  for (Warning& w : store.WarningList) addDistinct(result.WarningList, std::move(w));
  store = SeriesStore{};
}

}  // namespace orvik::monitor
