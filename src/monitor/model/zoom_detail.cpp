/*
 * Reads full-resolution points for a chart window over a series whose past was thinned into
 * buckets. wantedDetail builds one request per stored window and visible overlay job, spanning the
 * seqs of the overlapped buckets and skipping those held or in flight. detailCmd prunes stale
 * state, records new requests in detail.asked and starts one background read each. applyDetail
 * files an answer in detail.held while its window stands, and heldDetail returns it only for that
 * exact window.
 */
#include "monitor/model/zoom_detail.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "monitor/model/chart_modes.h"
#include "monitor/model/palette.h"

namespace orvik::monitor {

namespace {

// The window the metric's chart stores; nullopt while it follows its data.
std::optional<std::pair<double, double>> storedWindow(const Model& m, const std::string& metric) {
  const auto it = m.views.find(metric);
  if (it == m.views.end()) return std::nullopt;
  return it->second;
}

bool stillShown(const Model& m, const DetailRequest& req) {
  const auto w = storedWindow(m, req.Key.Metric);
  // A request stays valid only while the stored window equals its bounds exactly, so a moved
  // window or a chart following its data again makes it stale.
  return w && w->first == req.MinX && w->second == req.MaxX;
}

// The read that would stand for the buckets of series s in [minX, maxX]:
// from the first seq of the first to the last seq of the last.
std::optional<DetailRequest> requestFor(const SeriesKey& key, const StoredSeries& s, double minX,
                                        double maxX) {
  std::optional<DetailRequest> out;
  std::int64_t points = 0;
  for (const HistoryBucket& b : s.History().Buckets()) {
    if (b.hiX() < minX || b.loX() > maxX) continue;
    if (!out) out = DetailRequest{key, b.firstSeq, b.lastSeq, minX, maxX, DetailRowLimit};
    out->FirstSeq = std::min(out->FirstSeq, b.firstSeq);
    out->LastSeq = std::max(out->LastSeq, b.lastSeq);
    points += b.count;
  }
  // More points than DetailRowLimit lie in the window, so no read is asked for this series.
  if (points > DetailRowLimit) return std::nullopt;
  return out;
}

}  // namespace

std::vector<DetailRequest> wantedDetail(const Model& m) {
  std::vector<DetailRequest> out;
  for (const auto& [metric, window] : m.views) {
    // A transformed series is drawn without its thinned past.
    if (!chartMode(m, metric).Off()) continue;
    for (const JobSummary& job : visibleOverlayJobs(m, metric)) {
      const SeriesKey key{job.JobID, metric};
      const auto it = m.points.find(key);
      if (it == m.points.end() || it->second.History().empty()) continue;
      const std::optional<DetailRequest> req =
          requestFor(key, it->second, window.first, window.second);
      if (!req) continue;
      // Requests already answered or already in flight are skipped, so each read is asked once.
      if (const auto held = m.detail.held.find(key);
          held != m.detail.held.end() && held->second->Req == *req) {
        continue;
      }
      if (std::find(m.detail.asked.begin(), m.detail.asked.end(), *req) != m.detail.asked.end()) {
        continue;
      }
      out.push_back(*req);
    }
  }
  return out;
}

Cmd detailCmd(Model& m) {
  // A series dropped with its job takes what was read for it along.
  std::erase_if(m.detail.held, [&](const auto& entry) {
    return !stillShown(m, entry.second->Req) || !m.points.contains(entry.first);
  });
  std::erase_if(m.detail.asked, [&](const DetailRequest& req) { return !stillShown(m, req); });
  // Stale entries are pruned before this check, so they are shed even with no views or data
  // source.
  if (m.views.empty() || m.data == nullptr || m.mode == "fallback") return Cmd{};
  std::vector<Cmd> reads;
  for (DetailRequest& req : wantedDetail(m)) {
    // Recorded as asked before the task runs, so the next Update does not ask it again.
    m.detail.asked.push_back(req);
    reads.push_back(
        Cmd::Task([data = m.data, timeout = m.cfg.QueryTimeout, req = std::move(req)]() -> Msg {
          // The deadline starts when the task runs, not when the command was built.
          const auto deadline = std::chrono::steady_clock::now() + timeout;
          return detailMsg{data->ReadDetail(deadline, req)};
        }));
  }
  if (reads.empty()) return Cmd{};
  return reads.size() == 1 ? std::move(reads.front()) : Cmd::Batch(std::move(reads));
}

void applyDetail(Model& m, detailMsg msg) {
  // The request leaves asked whatever its answer; a reply for a window already left is then
  // dropped.
  std::erase(m.detail.asked, msg.Detail.Req);
  if (!stillShown(m, msg.Detail.Req)) return;
  SeriesKey key = msg.Detail.Req.Key;
  m.detail.held[std::move(key)] = std::make_shared<const SeriesDetail>(std::move(msg.Detail));
}

const SeriesDetail* heldDetail(const Model& m, const SeriesKey& key, double minX, double maxX) {
  const auto it = m.detail.held.find(key);
  if (it == m.detail.held.end()) return nullptr;
  const SeriesDetail& d = *it->second;
  // Only a complete, available read for exactly this window is returned; otherwise null.
  if (d.Unavailable || !d.Complete || d.Req.MinX != minX || d.Req.MaxX != maxX) return nullptr;
  return &d;
}

}  // namespace orvik::monitor
