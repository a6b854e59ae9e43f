/*
 * Chooses colours for charted jobs and the jobs each chart overlays. fnv1a32 hashes a job id to a
 * preferred slot, AssignSlots spreads a set of ids over the slots by probing, and
 * visibleOverlayJobs and allChartJobIDs pick jobs from the model's job list and its stored series.
 */
#include "monitor/model/palette.h"

#include <algorithm>
#include <unordered_set>

#include "monitor/model/job_filter.h"

namespace orvik::monitor {

namespace {

bool hasData(const Model& m, const std::string& jobID, const std::string& metric) {
  auto it = m.points.find(SeriesKey{jobID, metric});
  // A stored key with no points counts as no data.
  return it != m.points.end() && !it->second.empty();
}

}  // namespace

PaletteSlot PaletteSlotByIndex(int i) {
  // Out-of-range slots get an edge colour: -3 draws as slot 0, 12 as slot 7.
  return palette[static_cast<size_t>(std::clamp(i, 0, NumPaletteSlots - 1))];
}

tui::Color slotColor(int slot, bool dark) {
  const PaletteSlot p = PaletteSlotByIndex(slot);
  return tui::Color::Hex(dark ? p.Dark : p.Light);
}

std::uint32_t fnv1a32(std::string_view s) {
  // The standard 32-bit FNV-1a offset basis and prime; each byte is XORed in before the multiply,
  // and the multiply wraps modulo 2^32.
  std::uint32_t h = 2166136261u;
  for (unsigned char c : s) {
    h ^= c;
    h *= 16777619u;
  }
  return h;
}

int hashSlot(std::string_view jobID) {
  return static_cast<int>(fnv1a32(jobID) % NumPaletteSlots);
}

std::unordered_map<std::string, int> AssignSlots(const std::vector<std::string>& ids, int slots) {
  std::vector<std::string> sorted = ids;
  // Sorting makes the result depend only on the set of ids, not their order, so the same jobs get
  // the same colours on every frame.
  std::sort(sorted.begin(), sorted.end());

  // Clamping into 1..8 keeps the modulo from dividing by zero and the probe inside the taken
  // array.
  slots = std::clamp(slots, 1, NumPaletteSlots);
  std::array<bool, NumPaletteSlots> taken{};
  int takenCount = 0;
  std::unordered_map<std::string, int> out;
  for (const auto& id : sorted) {
    int s = static_cast<int>(fnv1a32(id) % static_cast<std::uint32_t>(slots));
    // Probing runs only while a free slot remains, so the loop always ends. Example with slots 6:
    // ids a and b both hashing to 2 get 2 and 3; once six ids hold all six slots, the next keeps
    // its hash slot and shares a colour.
    if (takenCount < slots) {
      while (taken[static_cast<size_t>(s)]) s = (s + 1) % slots;
      taken[static_cast<size_t>(s)] = true;
      ++takenCount;
    }
    out[id] = s;
  }
  return out;
}

std::vector<JobSummary> visibleOverlayJobs(const Model& m, const std::string& metric) {
  std::vector<JobSummary> pinned;
  std::vector<JobSummary> rest;
  for (std::size_t i = 0; i < m.jobs.size(); ++i) {
    const JobSummary& job = m.jobs[i];
    // Jobs the filter keeps off the charts, or with no points for this metric, are left out.
    if (!jobCharted(m, static_cast<int>(i)) || !hasData(m, job.JobID, metric)) continue;
    if (m.pinned.count(job.JobID) != 0) {
      pinned.push_back(job);
    } else {
      rest.push_back(job);
    }
  }

  const std::string sel = m.selectedJobID();
  auto it =
      std::find_if(rest.begin(), rest.end(), [&](const JobSummary& j) { return j.JobID == sel; });
  // Moves the selected job to the front of the unpinned jobs, the others keeping list order: A, B,
  // S, C becomes S, A, B, C.
  if (it != rest.end()) std::rotate(rest.begin(), it, it + 1);

  std::vector<JobSummary> out = std::move(pinned);
  out.insert(out.end(), std::make_move_iterator(rest.begin()), std::make_move_iterator(rest.end()));
  // A negative MaxOverlays is taken as 0, which leaves no jobs.
  const auto limit = static_cast<size_t>(std::max<std::int64_t>(0, m.cfg.MaxOverlays));
  // Truncation cuts from the end, so pinned jobs go before the selected one, and both before the
  // rest.
  if (out.size() > limit) out.resize(limit);
  return out;
}

std::vector<std::string> allChartJobIDs(const Model& m) {
  // A (job, metric) key with points puts its metric into the set of metric
  // names, so a job qualifies exactly when one of its own series is non-empty.
  std::unordered_set<std::string> withData;
  // Only non-empty series count, so a key kept with no points does not make its job charted.
  for (const auto& [key, pts] : m.points) {
    if (!pts.empty()) withData.insert(key.JobID);
  }
  std::unordered_set<std::string> seen;
  std::vector<std::string> out;
  for (const auto& job : m.jobs) {
    // The seen set keeps a job listed twice from appearing twice in the result.
    if (withData.count(job.JobID) != 0 && seen.insert(job.JobID).second) out.push_back(job.JobID);
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace orvik::monitor
