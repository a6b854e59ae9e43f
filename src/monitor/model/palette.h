#pragma once
// Which jobs a chart covers, and the colour each charted job is drawn in.
// Slots are assigned once per frame over all charts together, so a job has
// the same colour in every chart of that frame.

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "monitor/model/model.h"
#include "tui/color.h"

namespace orvik::monitor {

// One entry of the colour table; colours are "#rrggbb".
struct PaletteSlot {
  int Slot = 0;
  std::string_view Light;
  std::string_view Dark;
  std::string_view ANSI;  // nearest basic terminal colour; informational
};

inline constexpr int NumPaletteSlots = 8;

inline constexpr std::array<PaletteSlot, NumPaletteSlots> palette{{
    {0, "#2a78d6", "#3987e5", "blue"},
    {1, "#158a61", "#199e70", "cyan"},
    {2, "#b07400", "#c98500", "yellow"},
    {3, "#008300", "#008300", "green"},
    {4, "#4a3aa7", "#9085e9", "bright magenta/violet"},
    {5, "#e34948", "#e66767", "red"},
    {6, "#d55181", "#d55181", "magenta"},
    {7, "#d95926", "#d95926", "bright yellow/orange"},
}};

// Chart markers (the selected job's value, the crosshair) stand apart from
// every slot colour: white on a dark background, near-black on a light one.
inline tui::Color markerColor(bool dark) {
  return tui::Color::Hex(dark ? "#ffffff" : "#171717");
}

// The palette entry for i, with i clamped into 0..7.
PaletteSlot PaletteSlotByIndex(int i);

// The slot's colour for a dark or a light terminal background.
tui::Color slotColor(int slot, bool dark);

// The 32-bit FNV-1a hash of the bytes of s.
std::uint32_t fnv1a32(std::string_view s);

// The job's preferred slot: the low three bits of its id's FNV-1a hash.
int hashSlot(std::string_view jobID);

// A slot for every id: ids in sorted order claim their hash slot, or probe
// upward to the next free one; once all eight are taken, later ids keep
// their hash slot and share its colour. A palette of fewer distinct colours
// (a terminal of 8 or 16 colours has six) gives `slots`: the hash is then
// taken modulo it, so the first `slots` ids never share a colour.
std::unordered_map<std::string, int> AssignSlots(const std::vector<std::string>& ids,
                                                 int slots = NumPaletteSlots);

// The jobs a chart of the metric covers: pinned jobs with data, then the
// selected job, then the other jobs with data in list order; at most
// MaxOverlays of them, and while the filter is active only charted ones
// (jobCharted, job_filter.h).
std::vector<JobSummary> visibleOverlayJobs(const Model& m, const std::string& metric);

// The sorted ids of the listed jobs that have data for at least one metric.
std::vector<std::string> allChartJobIDs(const Model& m);

}  // namespace orvik::monitor
