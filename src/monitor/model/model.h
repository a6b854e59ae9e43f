#pragma once
// The dashboard's whole state. The model is a value: Update works on a copy
// and returns it changed; commands never touch it.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "config/config.h"
#include "monitor/model/bell_state.h"
#include "monitor/model/chart_mode_state.h"
#include "monitor/model/chart_plot.h"
#include "monitor/model/job_filter_state.h"
#include "monitor/model/list_scroll.h"
#include "monitor/model/log_follow_state.h"
#include "monitor/model/lower_search_state.h"
#include "monitor/model/retention_stamps.h"
#include "monitor/model/view_choices_state.h"
#include "monitor/model/warning_log_state.h"
#include "monitor/model/zoom_detail_state.h"
#include "monitor/records/data_access.h"
#include "monitor/records/records.h"
#include "monitor/series/stored_series.h"
#include "tui/color_profile.h"

namespace orvik::monitor {

// Which panel the up and down keys act on.
enum class focus : int { focusJobs = 0, focusCharts = 1, focusLower = 2 };
inline constexpr int focusCount = 3;

using Clock = std::function<std::chrono::system_clock::time_point()>;

// How much is known of the terminal's background: nothing yet (its answer, or
// the runtime's stand-in after a short wait, is still to come), known (`dark`
// holds), or unknown (no answer came and the environment named none).
enum class BackgroundState : int { Awaited, Known, Unknown };

struct Model {
  Config cfg;
  // What refresh passes and log tails are read through; null reads nothing.
  std::shared_ptr<DataAccess> data;
  int width = 0;
  int height = 0;
  bool ready = false;
  bool dark = false;
  BackgroundState background = BackgroundState::Awaited;
  // What the terminal shows: the colours frames are reduced to (a terminal of
  // 8 or 16 colours gets colours chosen for it), and whether its font is
  // the Linux console's. Until the runtime says, 24-bit colour and full
  // Unicode.
  tui::ColorProfile profile = tui::ColorProfile::TrueColor;
  bool consoleFont = false;
  std::int64_t gen = 0;
  int selected = 0;
  std::unordered_map<std::string, bool> pinned;
  std::unordered_map<std::string, int> jobByID;
  std::vector<JobSummary> jobs;
  // Live remote shadows of the last job load that are not in jobs (-1: not
  // counted).
  std::int64_t remoteLeftOut = 0;
  // The homes watched when there are several (or one over ssh), in the
  // order given, with why each is not live; empty with one local home.
  std::vector<HomeStatus> homes;
  // Each series with its digest, kept by applyRefresh as the series grows.
  StoredSeriesMap points;
  EventMap events;
  SeqMap lastSeq;
  RetentionStamps retention;
  // The number of distinct warnings seen (warning_log.h).
  std::int64_t warnings = 0;
  WarningLog warnLog;
  std::int64_t malformed = 0;
  std::vector<std::string> metrics;
  int chartFocus = 0;
  bool liveTail = true;
  chartViews views;
  chartCrosshairs crosshair;
  // Series read again at full resolution for zoomed charts (zoom_detail.h).
  ZoomDetail detail;
  // How charts show their series (chart_modes.h).
  ChartModes modes;
  // Chart height, the lower pane, metric order, theme (preferences.h).
  ViewChoices choices;
  enum focus focus = focus::focusJobs;
  bool showEvents = true;
  bool showLogs = false;
  bool showSlowest = false;
  // The jobs list shows each running job's pace, ETA and newest metric's age.
  bool showHealth = false;
  bool logLoading = false;
  std::vector<std::string> logTail;
  std::string logTailJob;
  std::string logTailErr;
  int lowerScroll = 0;
  ListScroll scroll;
  bool loading = true;
  std::optional<std::chrono::system_clock::time_point> staleSince;
  std::chrono::system_clock::time_point lastRefresh{};  // the epoch stands for "never"
  std::string mode = "sqlite";
  bool empty = false;
  std::string emptyMsg;
  bool help = false;
  bool quit = false;
  Bell bell;
  LogFollow follow;
  LowerSearch search;
  JobFilter filter;

  // Where "now" comes from; tests pin it so ages and stamps are exact.
  Clock now = [] { return std::chrono::system_clock::now(); };
  // Where each chart's plotting area is drawn, for clicks and the wheel;
  // without one (no view) no chart takes a crosshair or a wheel zoom.
  PlotLocator plotOf;

  // The one definition of the selected job.
  std::string selectedJobID() const;
  std::optional<JobSummary> selectedJob() const;
  void bumpGen() { ++gen; }
};

// The initial model for the settings and the run's one data-access object.
Model New(const Config& cfg, std::shared_ptr<DataAccess> data);

}  // namespace orvik::monitor
