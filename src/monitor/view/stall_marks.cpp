#include "monitor/view/stall_marks.h"

#include <fmt/format.h>

#include <algorithm>

#include "monitor/model/divergence.h"
#include "monitor/model/stall.h"
#include "monitor/view/header.h"
#include "monitor/view/panel.h"
#include "monitor/view/text.h"
#include "tui/style.h"
#include "tui/width.h"

namespace orvik::monitor {

namespace {

// The selected block's colours (jobs panel): the mark keeps its background.
constexpr const char* selectedFgHex = "#171717";
constexpr const char* selectedBgHex = "#FCBC32";

tui::Style markStyle(bool selected) {
  tui::Style s = tui::Style().Foreground(tui::Color::Hex(attentionHex));
  if (selected) s = s.Bold().Background(tui::Color::Hex(selectedBgHex));
  return s;
}

tui::Style factsStyle(bool selected) {
  if (!selected) return tui::Style().Faint();
  return tui::Style()
      .Bold()
      .Foreground(tui::Color::Hex(selectedFgHex))
      .Background(tui::Color::Hex(selectedBgHex));
}

// The facts cut to w columns, with "…" where they were cut, so that a cut
// row never passes for a whole one.
std::string cutFacts(const std::string& facts, int w) {
  if (tui::Width(facts) <= w) return facts;
  if (w <= 0) return "";
  std::string cut = truncate(facts, w - 1);
  // A wide character at the cut has left a "…" of its own already.
  if (facts.starts_with(cut)) cut += "…";
  return cut;
}

}  // namespace

std::string stalledAge(std::chrono::nanoseconds quiet) {
  if (quiet <= stallInDaysFrom) return formatAge(quiet);
  return fmt::format("{}d", std::chrono::duration_cast<std::chrono::days>(quiet).count());
}

std::string stalledFactsRow(const std::string& facts, std::chrono::nanoseconds quiet, int innerW,
                            bool selected) {
  return markedFactsRow(facts, "stalled " + stalledAge(quiet), innerW, selected);
}

std::string markedFactsRow(const std::string& facts, const std::string& mark, int innerW,
                           bool selected) {
  const int markW = tui::Width(mark);
  if (innerW < markW + 3) {
    // Too narrow for both: the mark is what matters.
    return markStyle(selected).Render(
        fillLine("  " + truncate(mark, std::max(innerW - 2, 0)), innerW));
  }
  const int leftW = innerW - markW - 1;
  const std::string left = fillLine("  " + cutFacts(facts, leftW - 2), leftW) + " ";
  return factsStyle(selected).Render(left) + markStyle(selected).Render(mark);
}

std::optional<std::string> factsMark(const Model& m, const JobSummary& job) {
  if (jobDiverged(m, job.JobID)) return "diverged";
  if (const auto quiet = stalledFor(job, nowOf(m))) return "stalled " + stalledAge(*quiet);
  return std::nullopt;
}

std::string stalledBadge(const Model& m) {
  const int n = stalledCount(m.jobs, nowOf(m));
  if (n == 0) return "";
  return tui::Style()
      .Foreground(tui::Color::Hex(attentionHex))
      .Render(fmt::format("stalled {}", n));
}

}  // namespace orvik::monitor
