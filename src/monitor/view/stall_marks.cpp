#include "monitor/view/stall_marks.h"

#include <fmt/format.h>

#include <algorithm>

#include "monitor/model/divergence.h"
#include "monitor/model/stall.h"
#include "monitor/view/colors.h"
#include "monitor/view/header.h"
#include "monitor/view/panel.h"
#include "monitor/view/text.h"
#include "tui/style.h"
#include "tui/width.h"

namespace orvik::monitor {

namespace {

// On the selected block the mark keeps the block's background; where the
// block is not bold (few colours) the attention colour would not read on
// it, so the mark takes the block's colours.
tui::Style markStyle(bool selected, Theme theme) {
  const Palette& p = paletteOf(theme);
  if (selected && !p.selectedBold) return selectedStyle(theme);
  tui::Style s = tui::Style().Foreground(p.attention);
  if (selected) s = s.Bold().Background(p.selectedBg);
  return s;
}

tui::Style factsStyle(bool selected, Theme theme) {
  if (!selected) return tui::Style().Faint();
  return selectedStyle(theme);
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
                            bool selected, Theme theme) {
  return markedFactsRow(facts, "stalled " + stalledAge(quiet), innerW, selected, theme);
}

std::string markedFactsRow(const std::string& facts, const std::string& mark, int innerW,
                           bool selected, Theme theme) {
  const int markW = tui::Width(mark);
  if (innerW < markW + 3) {
    // Too narrow for both: the mark is what matters.
    return markStyle(selected, theme)
        .Render(fillLine("  " + truncate(mark, std::max(innerW - 2, 0)), innerW));
  }
  const int leftW = innerW - markW - 1;
  const std::string left = fillLine("  " + cutFacts(facts, leftW - 2), leftW) + " ";
  return factsStyle(selected, theme).Render(left) + markStyle(selected, theme).Render(mark);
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
      .Foreground(paletteOf(themeOf(m)).attention)
      .Render(fmt::format("stalled {}", n));
}

}  // namespace orvik::monitor
