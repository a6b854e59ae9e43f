#pragma once
// Text helpers shared by the panels.

#include <string>
#include <string_view>

#include "monitor/records/records.h"

namespace orvik::monitor {

// Untrusted text (ids, names, commands, messages, log lines, ...) made safe to
// draw: C0/C1 controls and ESC become a visible replacement, invalid UTF-8
// becomes U+FFFD; tabs are kept (styling turns them into spaces).
//
// C0 controls and DEL become their Unicode control pictures (ESC shows as
// "␛", so "ESC[2J" reads "␛[2J"); C1 controls, which have no pictures,
// become U+FFFD. Every replacement is one column wide.
std::string safeText(std::string_view s);

// Cut to w columns as the frame measures them (tui::Width: grapheme
// clusters, wide characters and emoji two columns); "…" only when a wide
// cluster straddles column w. Never wider than w. A text that fits is
// measured only as far as w columns.
std::string truncate(std::string_view s, int w);
// truncate(safeText(s), w), sanitising only the start of s that can reach
// the first w columns, so that a long text costs what its visible part does.
std::string fitText(std::string_view s, int w);
// 2 for the wide East Asian ranges below U+10000, else 1. Frames measure
// with tui::Width, which also knows emoji and combining marks.
int runeWidth(char32_t c);
// Exactly h lines: missing lines are added empty, extra lines dropped.
// Takes s by value so that a caller done with its text hands it over.
std::string padToHeight(std::string s, int h);
// A bar of "█" and "░" w cells wide; for w <= 4 the bare "%3.0f%%" text.
std::string progressBar(double pct, int w);
// A job's event count, or "…" while it has not been counted yet.
std::string eventCountText(const JobSummary& job);
// The time of day of an RFC 3339 text: "12:34:56.789" or "12:34:56".
std::string FormatTimestamp(std::string_view ts);

}  // namespace orvik::monitor
