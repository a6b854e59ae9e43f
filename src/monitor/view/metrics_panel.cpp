/*
 * Draws the metrics panel for the selected job as a stack of lines, each filled to the inner width
 * and framed by panelBox: name, progress, event count, health, notes, rows decoded from the run
 * JSON, tags, newest metric values, then the pinned jobs. The run-overview, metric and pinned
 * sections stop adding lines once the inner height is reached. parseRunOverview, with gitRow,
 * resourceRow and shortRepo, turns the run JSON into host, git and resource rows.
 */
#include "monitor/view/metrics_panel.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <utility>

#include "base/utf8.h"
#include "json/json.h"
#include "monitor/model/latest_value.h"
#include "monitor/model/metric_choice.h"
#include "monitor/records/records.h"
#include "monitor/view/colors.h"
#include "monitor/view/compact_fmt.h"
#include "monitor/view/header.h"
#include "monitor/view/health_facts.h"
#include "monitor/view/pad_right.h"
#include "monitor/view/panel.h"
#include "monitor/view/progress.h"
#include "monitor/view/text.h"
#include "monitor/view/value_text.h"
#include "tui/blocks.h"
#include "tui/style.h"

namespace orvik::monitor {

namespace {

// Metric names are cut and padded to this many characters in their rows.
constexpr int metricNameW = 20;

// nullptr when the key is absent.
const JsonValue* member(const JsonObject& obj, std::string_view key) {
  const auto it = obj.find(key);
  return it == obj.end() ? nullptr : &it->second;
}

// The text value of a key; any other kind counts as absent.
std::string textOf(const JsonObject& obj, std::string_view key) {
  // An absent key and a non-string value both read as "", so a numeric branch counts as no branch.
  const JsonValue* v = member(obj, key);
  if (v == nullptr) return "";
  const std::string* s = v->AsString();
  return s == nullptr ? "" : *s;
}

// The first n code points of s, or nothing when s is shorter than that.
std::optional<std::string> firstChars(const std::string& s, int n) {
  // Counts code points, not bytes: a 10-character commit gives its first 7, a 5-character one
  // gives nothing rather than a shorter hash.
  if (CountCodePoints(s) < static_cast<std::size_t>(n)) return std::nullopt;
  return s.substr(0, CodePointPrefixSize(s, static_cast<std::size_t>(n)));
}

// Only a non-empty text branch makes a row: branch "main", commit "abcdefgh12" and repository
// "team/tool.git" give "main @abcdefg · tool".
std::string gitRow(const JsonObject& run) {
  const JsonValue* git = member(run, "git");
  const JsonObject* obj = git == nullptr ? nullptr : git->AsObject();
  if (obj == nullptr) return "";
  const std::string branch = textOf(*obj, "branch");
  if (branch.empty()) return "";
  std::string row = branch;
  if (const auto commit = firstChars(textOf(*obj, "commit"), 7)) row += " @" + *commit;
  const std::string repo = textOf(*obj, "repository");
  if (!repo.empty()) row += " · " + shortRepo(repo);
  return row;
}

std::string resourceRow(const JsonObject& run) {
  const JsonValue* cpu = member(run, "cpu_count");
  const double* cpus = cpu == nullptr ? nullptr : cpu->AsNumber();
  // The negated test also rejects NaN; a missing, zero or negative cpu_count drops the row even
  // when GPUs are listed.
  if (cpus == nullptr || !(*cpus > 0)) return "";
  std::string gpu;
  const JsonValue* gpus = member(run, "gpus");
  const JsonArray* list = gpus == nullptr ? nullptr : gpus->AsArray();
  if (list != nullptr && !list->empty()) {
    // Only the first GPU's name is shown; the rest of the list is ignored.
    if (const JsonObject* first = list->front().AsObject(); first != nullptr) {
      const std::string name = textOf(*first, "name");
      if (!name.empty()) gpu = " · " + name;
    }
  }
  // Rounded to a whole count: 7.6 shows as "8 cpu".
  return fmt::format("{:.0f} cpu{}", *cpus, gpu);
}

// Pinned ids still in the job list, in job-list order so that the rows keep
// their places from one frame to the next.
std::vector<int> pinnedIndexes(const Model& m) {
  std::vector<int> out;
  // Ids no longer in the job list, or mapped outside it, are skipped; sorting by index gives
  // job-list order, not the pinned map's order.
  for (const auto& [id, on] : m.pinned) {
    const auto it = m.jobByID.find(id);
    if (it == m.jobByID.end()) continue;
    if (it->second < 0 || it->second >= static_cast<int>(m.jobs.size())) continue;
    out.push_back(it->second);
  }
  std::sort(out.begin(), out.end());
  return out;
}

}  // namespace

std::string shortRepo(std::string_view repo) {
  // "team/tool.git" gives "tool"; a name with no slash keeps all of its text once ".git" is gone.
  if (repo.size() >= 4 && repo.substr(repo.size() - 4) == ".git") repo.remove_suffix(4);
  const std::size_t slash = repo.rfind('/');
  if (slash != std::string_view::npos) repo.remove_prefix(slash + 1);
  return std::string(repo);
}

std::vector<std::string> parseRunOverview(std::string_view runJSON) {
  // Empty or "null" run JSON, a decode failure and a non-object value all give no rows.
  if (runJSON.empty() || runJSON == "null") return {};
  const Result<JsonValue> decoded = DecodeJSON(runJSON);
  if (!decoded.ok()) return {};
  const JsonObject* run = decoded.value().AsObject();
  if (run == nullptr) return {};

  std::vector<std::string> rows;
  const std::string author = textOf(*run, "author");
  const std::string host = textOf(*run, "hostname");
  // The host row needs a hostname: "user@node" with an author, "node" without, and an author alone
  // shows nothing.
  if (!host.empty()) rows.push_back(author.empty() ? host : author + "@" + host);
  if (std::string git = gitRow(*run); !git.empty()) rows.push_back(std::move(git));
  if (std::string res = resourceRow(*run); !res.empty()) rows.push_back(std::move(res));
  return rows;
}

std::string renderMetrics(const Model& m, const rect& r) {
  const Theme theme = themeOf(m);
  const std::string title = styledTitle("Metrics", theme);
  // Below 4 by 4 only the empty frame is drawn; this also keeps contentH at least 2 before the
  // size_t cast.
  if (r.w < 4 || r.h < 4) return panelBox(r, title, "", theme);
  const int innerW = r.w - 2;
  const std::size_t contentH = static_cast<std::size_t>(r.h - 2);
  const tui::Style faint = tui::Style().Faint();

  const std::optional<JobSummary> selectedJob = m.selectedJob();
  if (!selectedJob) {
    return panelBox(r, title, fillLine(faint.Render("(no job selected)"), innerW), theme);
  }
  const JobSummary& job = *selectedJob;

  std::vector<std::string> lines;
  lines.push_back(tui::Style()
                      .Bold()
                      .Foreground(statusColor(job.Status, theme))
                      .Render(fillLine(safeText(DisplayName(job)), innerW)));
  // A negative percent means no progress; a NaN fails this test too and shows no bar here.
  if (const double pct = jobProgressPercent(m, job.JobID); pct >= 0) {
    lines.push_back(fillLine(progressBar(pct, innerW), innerW));
  }
  std::string events = "events " + eventCountText(job);
  if (job.ExitCode) events += fmt::format(" · exit {}", *job.ExitCode);
  lines.push_back(fillLine(faint.Render(events), innerW));
  if (const HealthFacts health = healthFacts(job, nowOf(m)); health.any()) {
    // The health line is cut to the inner width before styling.
    lines.push_back(fillLine(faint.Render(truncate(healthLine(health), innerW)), innerW));
  }
  if (!job.Notes.empty()) {
    const tui::Style grey = tui::Style().Foreground(borderColor(theme));
    // Notes take the border colour, setting them apart from the faint rows around them.
    lines.push_back(fillLine(grey.Render(fitText("notes: " + job.Notes, innerW)), innerW));
  }
  for (const std::string& row : parseRunOverview(job.RunJSON)) {
    if (lines.size() >= contentH) break;
    lines.push_back(fillLine(faint.Render(fitText(row, innerW)), innerW));
  }
  if (!job.Tags.empty()) {
    std::string tags = "tags ";
    for (std::size_t t = 0; t < job.Tags.size(); ++t) {
      if (t > 0) tags += ", ";
      tags += safeText(job.Tags[t]);
    }
    lines.push_back(fillLine(faint.Render(truncate(tags, innerW)), innerW));
  }

  const tui::Style bold = tui::Style().Bold();
  // One key is reused: only its Metric changes from one metric to the next.
  SeriesKey key{job.JobID, ""};
  // A metric hidden from the grid still has its value here.
  forEveryMetric(m, [&](const std::string& name) {
    // Returning skips only this metric; forEveryMetric still calls for the rest, each of which
    // returns here once the panel is full.
    if (lines.size() >= contentH) return;
    key.Metric = name;
    // The live record is passed along with the key; a metric with no value yet gets no row.
    const std::optional<double> latest = newestValue(m, key, job.Live.get());
    if (!latest) return;
    const double y = *latest;
    std::string row =
        padRight(fitText(name, metricNameW), metricNameW) + " " + bold.Render(valueText(y, theme));
    // The progress metric also gets a bar 30 columns short of the panel: with r.w 50 the bar is 20
    // wide.
    if (name == progressMetric) row += "  " + progressBar(y, std::max(r.w - 30, 0));
    lines.push_back(fillLine(row, innerW));
  });

  if (!m.pinned.empty()) {
    // A blank line sets the pinned list apart, but only when a row is left for it.
    if (lines.size() < contentH) lines.push_back(fillLine("", innerW));
    for (const int idx : pinnedIndexes(m)) {
      if (lines.size() >= contentH) break;
      const JobSummary& p = m.jobs[static_cast<std::size_t>(idx)];
      // The name is fitted to 10 columns less than the panel, leaving room for "P " and the
      // figure.
      std::string row = "P " + fitText(DisplayName(p), r.w - 10);
      if (const double pct = jobProgressPercent(m, p.JobID); pct >= 0 || !std::isfinite(pct)) {
        // The figure is right-aligned in three columns, so 5 shows as "   5%"; a NaN or infinite
        // progress shows through valueText instead.
        row += std::isfinite(pct) ? fmt::format(" {:3.0f}%", pct) : " " + valueText(pct, theme);
      }
      if (const HealthFacts health = healthFacts(p, nowOf(m)); health.any()) {
        row += " " + healthShort(health);
      }
      lines.push_back(fillLine(faint.Render(row), innerW));
    }
  }

  // The lines are joined with no check against the height, since every section that runs long
  // stops itself.
  return panelBox(r, title, tui::JoinLines(lines), theme);
}

}  // namespace orvik::monitor
