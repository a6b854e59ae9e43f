#include "monitor/model/update.h"

#include <algorithm>
#include <cstddef>
#include <variant>

#include "base/utf8.h"
#include "monitor/model/bell.h"
#include "monitor/model/commands.h"
#include "monitor/model/filter_input.h"
#include "monitor/model/job_filter.h"
#include "monitor/model/key_table.h"
#include "monitor/model/keys.h"
#include "monitor/model/layout.h"
#include "monitor/model/log_follow.h"
#include "monitor/model/lower_search.h"
#include "monitor/model/metric_choice.h"
#include "monitor/model/mouse.h"
#include "monitor/model/retention.h"
#include "monitor/model/warning_log.h"
#include "monitor/model/zoom_detail.h"
#include "monitor/series/append_capped.h"
#include "monitor/series/series_store.h"
#include "tui/color.h"

namespace orvik::monitor {

namespace {

constexpr const char* emptyStateMsg =
    "no jobs found: jobs.sqlite is missing and no event mirrors are present";

Model applyLogTail(Model m, const logTailMsg& msg) {
  // A tail asked for under an older selection or pin set, or for a job that
  // is no longer the selected one, belongs to a pane the user left.
  if (msg.Gen != m.gen || msg.JobID != m.selectedJobID()) return m;
  m.logLoading = false;
  m.logTailJob = msg.JobID;
  m.logTail = msg.Lines;
  m.logTailErr = msg.Err ? msg.Err->message() : "";
  return m;
}

Model applyMouse(Model m, const tui::MouseMsg& msg) {
  if (msg.action != tui::MouseAction::Press) return m;
  MouseInput in{msg.x, msg.y, msg.button == tui::MouseButton::WheelUp};
  if (msg.IsWheel()) return handleMouseWheel(std::move(m), in);
  return handleMouseClick(std::move(m), in);
}

// A run of typed characters, as the runtime sends what a read brought. While
// the filter input has the keys (from the start, or from a "/" in the run on)
// the text is one edit; before that each character acts as its key would,
// and one without a binding costs nothing, so a long paste is never a
// million updates.
std::pair<Model, Cmd> applyTyped(Model m, std::string_view text) {
  std::vector<Cmd> cmds;
  for (std::size_t pos = 0; pos < text.size() && !m.quit;) {
    if (m.filter.open) {
      m = typeIntoFilter(std::move(m), text.substr(pos));
      break;
    }
    if (m.search.open) {
      m = typeIntoSearch(std::move(m), text.substr(pos));
      break;
    }
    const std::size_t size = DecodeRune(text, pos).size;
    const std::string ch(text.substr(pos, size));
    pos += size;
    const std::string key = ch == " " ? "space" : ch;
    if (bindingFor(key) == nullptr) continue;
    auto [next, cmd] = handleKey(std::move(m), tui::KeyMsg{key});
    m = std::move(next);
    if (cmd) cmds.push_back(std::move(cmd));
  }
  return {std::move(m), cmds.empty() ? Cmd{} : Cmd::Batch(std::move(cmds))};
}

std::pair<Model, Cmd> updateMessage(Model m, Msg msg) {
  return std::visit(
      [&m](auto& v) -> std::pair<Model, Cmd> {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, tickMsg>) {
          Cmd next = refreshCmd(m);
          return {std::move(m), std::move(next)};
        } else if constexpr (std::is_same_v<T, refreshMsg>) {
          if (v.Gen == m.gen) return applyRefresh(std::move(m), std::move(v.Result));
          // Dropped: the pass fetched for a selection or pin set that is gone.
          // Starting the next pass at once keeps the chain going and brings
          // the new targets' events without waiting for a timer.
          Cmd next = refreshCmd(m);
          return {std::move(m), std::move(next)};
        } else if constexpr (std::is_same_v<T, logTailMsg>) {
          return {applyLogTail(std::move(m), v), Cmd{}};
        } else if constexpr (std::is_same_v<T, logFollowMsg>) {
          return {applyFollow(std::move(m), v), Cmd{}};
        } else if constexpr (std::is_same_v<T, detailMsg>) {
          applyDetail(m, std::move(v));
          return {std::move(m), Cmd{}};
        } else if constexpr (std::is_same_v<T, notifyCommandMsg>) {
          if (v.Failed) {
            noteWarning(
                m, Warning{WarningSource::notify, "", "ORVIK_NOTIFY_COMMAND", "cannot be started"});
          }
          return {std::move(m), Cmd{}};
        } else if constexpr (std::is_same_v<T, tui::WindowSizeMsg>) {
          m.width = v.width;
          m.height = v.height;
          m.ready = true;
          return {std::move(m), Cmd{}};
        } else if constexpr (std::is_same_v<T, tui::KeyMsg>) {
          return handleKey(std::move(m), v);
        } else if constexpr (std::is_same_v<T, tui::MouseMsg>) {
          return {applyMouse(std::move(m), v), Cmd{}};
        } else if constexpr (std::is_same_v<T, tui::TypedTextMsg>) {
          return applyTyped(std::move(m), v.text);
        } else if constexpr (std::is_same_v<T, tui::PasteMsg>) {
          if (m.search.open) return {pasteIntoSearch(std::move(m), v.text), Cmd{}};
          return {pasteIntoFilter(std::move(m), v.text), Cmd{}};
        } else if constexpr (std::is_same_v<T, settingsSavedMsg>) {
          m.choices.note = v.Note;
          return {std::move(m), Cmd{}};
        } else if constexpr (std::is_same_v<T, tui::BackgroundColorMsg>) {
          // A theme the user chose stands whatever the terminal says.
          if (m.choices.theme != ThemeChoice::Auto) return {std::move(m), Cmd{}};
          if (v.unanswered) {
            // The colours are chosen to read on any background (view).
            if (m.background != BackgroundState::Known) m.background = BackgroundState::Unknown;
          } else {
            // An answer that could not be read counts as dark.
            m.dark = tui::IsDark(tui::Color{v.r, v.g, v.b, v.ok});
            m.background = BackgroundState::Known;
          }
          return {std::move(m), Cmd{}};
        } else if constexpr (std::is_same_v<T, tui::ColorProfileMsg>) {
          m.profile = v.profile;
          m.consoleFont = v.consoleFont;
          return {std::move(m), Cmd{}};
        } else {
          return {std::move(m), Cmd{}};
        }
      },
      msg);
}

// Remembers where the jobs panel and the chart grid are scrolled to, so the
// next frame scrolls on from there rather than from the top.
void keepScroll(Model& m) {
  const layout l = computeLayout(m);
  if (!l.jobs.empty()) m.scroll.jobs = jobsTop(m, l.jobs);
  // The chart shown alone says nothing of where the grid is scrolled.
  if (!l.charts.empty() && !m.modes.zoomed) m.scroll.charts = l.charts.front().metric;
}

}  // namespace

Cmd Init(const Model& m) {
  return Cmd::Batch({Cmd::RequestBackgroundColor(), refreshCmd(m)});
}

std::pair<Model, Cmd> Update(Model m, Msg msg) {
  const FollowProbe probe = probeFollow(m, msg);
  auto [next, cmd] = updateMessage(std::move(m), std::move(msg));
  auto out = followAfter(probe, std::move(next), std::move(cmd));
  keepScroll(out.first);
  // A window that moved over the thinned past of a series reads it again.
  if (!out.first.views.empty() || !out.first.detail.held.empty() ||
      !out.first.detail.asked.empty()) {
    if (Cmd reads = detailCmd(out.first)) {
      out.second =
          out.second ? Cmd::Batch({std::move(out.second), std::move(reads)}) : std::move(reads);
    }
  }
  return out;
}

std::pair<Model, Cmd> applyRefresh(Model m, const RefreshResult& res) {
  return applyRefresh(std::move(m), RefreshResult(res));
}

std::pair<Model, Cmd> applyRefresh(Model m, RefreshResult&& res) {
  markCharted(m, res);
  Cmd signals;
  if (res.JobsOK) {
    setJobs(m, std::move(res.Jobs));
    m.remoteLeftOut = res.RemoteLeftOut;
  }
  if (!res.Homes.empty()) m.homes = std::move(res.Homes);

  const EventHold hold = heldEvents(
      m, res.Events, static_cast<std::size_t>(std::max<std::int64_t>(0, m.cfg.EventLimit)));
  for (auto& [jobID, evs] : res.Events) {
    const std::int64_t seq = lastSeqOf(evs);
    appendCapped(m.events[jobID], std::move(evs), m.cfg.EventLimit);
    auto it = m.lastSeq.find(jobID);
    if (it == m.lastSeq.end()) {
      if (seq > 0) m.lastSeq.emplace(jobID, seq);
    } else if (it->second < seq) {
      it->second = seq;
    }
  }

  holdAfterEvents(m, hold);

  if (!res.Points.empty()) {
    for (auto& [key, pts] : res.Points) {
      m.points[key].Append(std::move(pts), m.cfg.SeriesCap, m.cfg.GapFactor);
    }
    rebuildMetrics(m);
  }
  if (res.JobsOK) dropDepartedJobs(m);
  // After the points, so that a run that diverged in this pass is seen in it.
  if (res.JobsOK) signals = watchJobs(m);

  noteWarnings(m, res);
  m.malformed = std::max(m.malformed, res.Malformed);

  m.mode = res.Mode;
  m.loading = false;
  const auto now = m.now();
  m.lastRefresh = now;
  if (res.Stale) {
    m.staleSince = now;
  } else {
    m.staleSince.reset();
  }

  if (res.Empty && m.jobs.empty()) {
    m.empty = true;
    m.emptyMsg = emptyStateMsg;
  } else {
    m.empty = false;
  }

  // A target with a backlog is read batch after batch without waiting for
  // the tick, so a long history reaches its newest point in seconds. Still
  // one pass at a time: this message starts exactly one successor.
  Cmd next = res.More && !res.Stale ? refreshCmd(m) : tickCmd(m);
  if (signals) next = Cmd::Batch({std::move(next), std::move(signals)});
  return {std::move(m), std::move(next)};
}

namespace {

// A job that stopped running is no longer read live; what its newest events
// said when it stopped stays its latest word, rather than a series that
// stopped where it was last fetched.
void keepFinalLive(const Model& m, std::vector<JobSummary>& jobs) {
  for (JobSummary& job : jobs) {
    if (job.Live || job.Shadow || job.Status == "running") continue;
    const auto it = m.jobByID.find(job.JobID);
    if (it == m.jobByID.end() || it->second < 0 || it->second >= static_cast<int>(m.jobs.size())) {
      continue;
    }
    job.Live = m.jobs[static_cast<std::size_t>(it->second)].Live;
  }
}

}  // namespace

void setJobs(Model& m, std::vector<JobSummary> jobs) {
  const std::string chosen = chosenJob(m);
  const int shownAt = shownPosition(m);
  keepFinalLive(m, jobs);
  // The same list as before (a pass that found nothing new): the index, the
  // selection, the pins and the filter already fit it.
  if (jobs == m.jobs && m.jobByID.size() == m.jobs.size()) return;
  m.jobs = std::move(jobs);
  m.jobByID.clear();
  for (std::size_t i = 0; i < m.jobs.size(); ++i) m.jobByID[m.jobs[i].JobID] = static_cast<int>(i);

  if (m.jobs.empty()) {
    m.selected = 0;
    m.pinned.clear();
    refilterAfterJobs(m, chosen, shownAt);
    return;
  }
  // The selection follows its job through a reordered list; only a job that
  // left the list gives way to whatever now holds its position.
  const int n = static_cast<int>(m.jobs.size());
  if (const auto it = m.jobByID.find(chosen); it != m.jobByID.end() && !m.filter.active()) {
    m.selected = it->second;
  } else if (m.selected >= n) {
    m.selected = n - 1;
  }
  std::erase_if(m.pinned, [&m](const auto& entry) { return !m.jobByID.contains(entry.first); });
  refilterAfterJobs(m, chosen, shownAt);
}

void rebuildMetrics(Model& m) {
  std::string focused;
  if (m.chartFocus >= 0 && m.chartFocus < static_cast<int>(m.metrics.size())) {
    focused = m.metrics[static_cast<std::size_t>(m.chartFocus)];
  }
  orderedMetrics ordered = orderMetrics(m.choices.metrics, metricSet(m));
  m.metrics = std::move(ordered.shown);
  m.choices.metrics.hiddenNow = std::move(ordered.hidden);
  // The focus stays with its metric when others sort in ahead of it.
  if (const auto it = std::find(m.metrics.begin(), m.metrics.end(), focused);
      !focused.empty() && it != m.metrics.end()) {
    m.chartFocus = static_cast<int>(it - m.metrics.begin());
    return;
  }
  const int n = static_cast<int>(m.metrics.size());
  if (m.chartFocus >= n) m.chartFocus = n > 0 ? n - 1 : 0;
}

std::vector<std::string> loadTargets(const Model& m) {
  std::set<std::string> ids;
  if (std::string sel = m.selectedJobID(); !sel.empty()) ids.insert(std::move(sel));
  for (std::size_t i = 0; i < m.jobs.size(); ++i) {
    const JobSummary& job = m.jobs[i];
    auto it = m.pinned.find(job.JobID);
    if (it != m.pinned.end() && it->second && jobShown(m, static_cast<int>(i))) {
      ids.insert(job.JobID);
    }
  }
  std::vector<std::string> out(ids.begin(), ids.end());
  const auto cap = static_cast<std::size_t>(std::max<std::int64_t>(m.cfg.MaxOverlays, 0));
  if (out.size() > cap) out.resize(cap);
  return out;
}

std::chrono::nanoseconds nextInterval(const Model& m) {
  const bool running = std::any_of(m.jobs.begin(), m.jobs.end(),
                                   [](const JobSummary& j) { return j.Status == "running"; });
  return running ? m.cfg.RefreshRunning : m.cfg.RefreshIdle;
}

std::set<std::string> metricSet(const Model& m) {
  std::set<std::string> names;
  for (const auto& entry : m.points) names.insert(entry.first.Metric);
  return names;
}

SeqMap lastSeqSnapshot(const Model& m) {
  return m.lastSeq;
}

std::vector<JobSummary> jobsSnapshot(const Model& m) {
  // The pass asks only whether the model has jobs yet (a fallback pass
  // lists the mirrors for a model without any); one job says so as well as
  // all of them, without copying the list on every pass.
  if (m.jobs.empty()) return {};
  return {m.jobs.front()};
}

}  // namespace orvik::monitor
