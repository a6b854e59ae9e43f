/*
 * Builds the summary header: status badges, an attention count, totals and meta notes, stacked as
 * four lines in a box, along with the age helpers it relies on. summary makes one pass over the
 * model's jobs, and both the badges and attentionCount read it. Every age is measured against
 * nowOf, which lets the model supply its own clock. Age text is hours with minutes, or minutes
 * with seconds.
 */
#include "monitor/view/header.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <vector>

#include "base/rfc3339.h"
#include "monitor/view/colors.h"
#include "monitor/view/panel.h"
#include "monitor/view/progress.h"
#include "monitor/view/stall_marks.h"
#include "monitor/view/status_bar.h"
#include "monitor/view/text.h"
#include "tui/blocks.h"
#include "tui/style.h"

namespace orvik::monitor {

namespace {

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
  std::string out;
  for (std::size_t i = 0; i < parts.size(); ++i) {
    if (i > 0) out += sep;
    out += parts[i];
  }
  return out;
}

tui::Style fg(tui::Color c) {
  return tui::Style().Foreground(c);
}

}  // namespace

std::chrono::system_clock::time_point nowOf(const Model& m) {
  // A model that carries a clock function decides what now is for every age; otherwise the system
  // clock does.
  return m.now ? m.now() : std::chrono::system_clock::now();
}

summaryCounts summary(const Model& m) {
  summaryCounts c;
  for (const JobSummary& j : m.jobs) {
    // Statuses are compared by exact text; anything outside the five named ones, an empty status
    // included, counts as other.
    if (j.Status == "running") {
      ++c.running;
    } else if (j.Status == "completed") {
      ++c.completed;
    } else if (j.Status == "failed") {
      ++c.failed;
    } else if (j.Status == "cancelled") {
      ++c.cancelled;
    } else if (j.Status == "orphaned") {
      ++c.orphaned;
    } else {
      ++c.other;
    }
    c.events += j.EventCount;
    // Event counts are summed even when one is not known; the flag then marks the total partial,
    // drawn with a trailing ellipsis.
    if (!j.EventCountKnown) c.eventsPartial = true;
  }
  return c;
}

int attentionCount(const Model& m) {
  const summaryCounts c = summary(m);
  int n = c.failed + c.orphaned;
  for (const JobSummary& j : m.jobs) {
    if (j.Status != "running") continue;
    const double p = jobProgressPercent(m, j.JobID);
    // A running job counts only with a percent from 0 up to but not including 100, so a negative
    // percent and a finished one are both skipped.
    if (p >= 0 && p < 100) ++n;
  }
  return n;
}

std::chrono::nanoseconds ageOf(std::string_view ts, std::chrono::system_clock::time_point now) {
  using std::chrono::nanoseconds;
  const std::optional<Instant> at = ParseRFC3339(ts);
  // A timestamp that does not parse ages 0, so it never becomes the oldest.
  if (!at) return nanoseconds(0);
  // Whole seconds first: a far-past year would overflow a nanosecond count.
  const std::int64_t nowNs =
      std::chrono::duration_cast<nanoseconds>(now.time_since_epoch()).count();
  const std::int64_t nowSec = nowNs / 1'000'000'000;
  const std::int64_t nowFrac = nowNs % 1'000'000'000;
  // maxSec keeps secs times 1e9, plus a fraction under a second, inside int64; a larger gap
  // returns nanoseconds::max() instead.
  constexpr std::int64_t maxSec = std::numeric_limits<std::int64_t>::max() / 1'000'000'000 - 1;
  const std::int64_t secs = nowSec - at->seconds;  // both well inside int64 seconds
  if (secs > maxSec) return nanoseconds::max();
  // The fraction difference may be negative: now at 10.2 s and a stamp at 9.7 s give 1e9 - 5e8 =
  // 5e8 ns.
  const std::int64_t age = secs * 1'000'000'000 + (nowFrac - at->nanos);
  // A timestamp in the future ages 0, not a negative amount.
  return nanoseconds(age > 0 ? age : 0);
}

std::chrono::nanoseconds oldestRunningAge(const Model& m) {
  const auto now = nowOf(m);
  // Starting at zero means no running job, or only unparsable or future stamps, yields 0, which
  // the header then leaves out.
  std::chrono::nanoseconds oldest(0);
  for (const JobSummary& j : m.jobs) {
    if (j.Status != "running") continue;
    const auto age = ageOf(j.CreatedAt, now);
    if (age > oldest) oldest = age;
  }
  return oldest;
}

namespace {

// The text of a positive duration of whole seconds (0 for one below a second).
std::string formatPositiveAge(std::int64_t wholeSeconds) {
  const std::int64_t h = wholeSeconds / 3600;
  const std::int64_t m = wholeSeconds / 60 % 60;
  const std::int64_t s = wholeSeconds % 60;
  // Hours drop the seconds: 3725 s reads 1h02m, while 125 s reads 2m05s and 0 s reads 0m00s.
  if (h > 0) return fmt::format("{}h{:02}m", h, m);
  return fmt::format("{}m{:02}s", m, s);
}

}  // namespace

std::string formatAge(std::chrono::nanoseconds d) {
  using namespace std::chrono;
  // Zero and negative durations read 0s, not 0m00s.
  if (d <= nanoseconds(0)) return "0s";
  return formatPositiveAge(duration_cast<seconds>(d).count());
}

std::string formatAgeOfSeconds(double seconds) {
  // The nanosecond count of two timestamps centuries apart passes 64 bits
  // (from about 292 years on), so it is truncated in 128.
  __extension__ typedef __int128 int128;
  // Written as !(seconds > 0) so that NaN also reads 0s.
  if (!(seconds > 0)) return "0s";
  // Timestamps have four-digit years, so every difference fits with room.
  const int128 ns = static_cast<int128>(std::min(seconds, 1e12) * 1e9);
  // A positive value below a nanosecond truncates to 0 and reads 0s.
  if (ns <= 0) return "0s";
  return formatPositiveAge(static_cast<std::int64_t>(ns / 1'000'000'000));
}

std::string statusBadge(std::string_view label, int count, tui::Color colour) {
  const std::string text = fmt::format("{} {}", label, count);
  // A zero count is drawn faint instead of in its status colour.
  if (count == 0) return tui::Style().Faint().Render(text);
  return tui::Style().Foreground(colour).Render(text);
}

std::string renderSummaryHeader(const Model& m, const rect& r) {
  const Theme theme = themeOf(m);
  const std::string title = styledTitle("Orvik monitor", theme);
  const summaryCounts c = summary(m);
  const StatusColors& colour = paletteOf(theme).badges;

  std::vector<std::string> badges = {
      statusBadge("running", c.running, colour.running),
      statusBadge("completed", c.completed, colour.completed),
      statusBadge("failed", c.failed, colour.failed),
      statusBadge("cancelled", c.cancelled, colour.cancelled),
      statusBadge("orphaned", c.orphaned, colour.orphaned),
  };
  // The other badge appears only when some job has an unlisted status, and it is never faint.
  if (c.other > 0) badges.push_back(fg(colour.other).Render(fmt::format("other {}", c.other)));
  if (std::string stalled = stalledBadge(m); !stalled.empty()) badges.push_back(std::move(stalled));

  const int attention = attentionCount(m);
  const std::string attentionLine = attention < 1
                                        ? tui::Style().Faint().Render("attention 0")
                                        : tui::Style()
                                              .Bold()
                                              .Foreground(paletteOf(theme).attention)
                                              .Render(fmt::format("attention {}", attention));

  std::vector<std::string> totals = {
      fmt::format("jobs {}", m.jobs.size()),
      fmt::format("events {}{}", c.events, c.eventsPartial ? "…" : "")};
  // Only a bounded number of remote shadows is read; say how many were not,
  // or that some may not have been when they could not be counted in time.
  if (m.remoteLeftOut > 0) {
    // The remote entry goes second, right after the job count; a negative remoteLeftOut prints +?
    // in place of a number.
    totals.insert(totals.begin() + 1, fmt::format("remote +{}", m.remoteLeftOut));
  } else if (m.remoteLeftOut < 0) {
    totals.insert(totals.begin() + 1, "remote +?");
  }
  if (!m.pinned.empty()) totals.push_back(fmt::format("pinned {}", m.pinned.size()));
  const auto oldest = oldestRunningAge(m);
  // The oldest age appears only when some running job has a positive age.
  if (oldest > std::chrono::nanoseconds(0)) totals.push_back("oldest running " + formatAge(oldest));

  const tui::Style faint = tui::Style().Faint();
  std::vector<std::string> meta = {faint.Render("mode " + m.mode),
                                   faint.Render("refresh " + refreshAge(m.lastRefresh, nowOf(m)))};
  if (m.staleSince) meta.push_back(fg(colour.cancelled).Render("stale"));
  // Each home that is not live, with why; the text came from its pass or
  // its link, the far side's words included.
  for (const HomeStatus& h : m.homes) {
    if (!h.Problem.empty()) meta.push_back(fg(colour.cancelled).Render(safeText(h.Problem)));
  }
  if (m.malformed > 0)
    meta.push_back(fg(colour.failed).Render(fmt::format("malformed {}", m.malformed)));
  if (m.warnings > 0) meta.push_back(fg(colour.other).Render(fmt::format("warn {}", m.warnings)));

  // Badges, attention, totals and meta are stacked in that order, each group joined with its own
  // separator.
  const std::string body = tui::JoinVertical(
      {join(badges, "  "), attentionLine, join(totals, " · "), join(meta, "  ·  ")});
  return panelBox(r, title, body, theme);
}

}  // namespace orvik::monitor
