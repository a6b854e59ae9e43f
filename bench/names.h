/*
 * Holds the names under which benchmarks register and under which the budget table looks up their
 * counters. Each name reads "group/measurement". Both the registering code and the budget code use
 * these constants, so the two stay matched.
 */
#pragma once
// The names of the benchmarks the budget table reads. A "…_vs_…" benchmark
// runs its two sides paired (paired.h) and reports their ratio.

namespace orvik::bench::names {

// The refresh benchmark registers this name; the budget reads its "ratio" counter against a limit
// of 1.5.
inline constexpr const char* firstPass = "refresh/first_pass_vs_bare_sqlite";
inline constexpr const char* firstPassEvents = "refresh/first_pass_events_vs_bare_sqlite";
inline constexpr const char* steadyPass = "refresh/steady_pass_vs_job_query_with_counts";
inline constexpr const char* steadyHugeVsSmall = "refresh/steady_pass_10M_vs_10k_events";
inline constexpr const char* hugeValuePass = "refresh/pass_two_250MB_values_vs_none";
// This name reports "seconds" and "passes" instead of a ratio.
inline constexpr const char* catchUp = "refresh/catch_up_1M_event_job";
inline constexpr const char* applyFirstPass = "model/apply_first_pass";
// The memory benchmark reports "bytes_per_point", "rss_bytes_per_point", "points", "events" and
// "bytes_per_event". Only the first of these is budgeted.
inline constexpr const char* memoryPerPoint = "model/memory_per_point";
inline constexpr const char* frames = "view/frame_20000_vs_200_points";
inline constexpr const char* modesFrame = "view/frame_20000_points_smoothed_log_vs_plain";
inline constexpr const char* ageOnlyFrame = "view/refresh_age_only_frame";
inline constexpr const char* mirrorTail = "tail/mirror_1GB_vs_1MB";
inline constexpr const char* logTail = "tail/log_1GB_vs_1MB";
inline constexpr const char* unchangedFrame = "tui/encode_unchanged_frame";
inline constexpr const char* oneLineFrame = "tui/encode_one_changed_line";
inline constexpr const char* followGrowingLog = "follow/pass_following_10MBps_log_vs_idle";
inline constexpr const char* searchFrame = "view/frame_search_10000_log_lines_vs_200_points";
inline constexpr const char* manyRunningJobs = "refresh/tick_100_running_jobs_vs_1";
inline constexpr const char* fleetPass = "fleet/steady_pass_16_homes_vs_one_home";
// This name reports "request_bytes" and "reply_bytes", each held under 200 B.
inline constexpr const char* fleetIdleBytes = "fleet/idle_refresh_protocol_bytes";
// This name reports one counter per panel plus "total". A panel with no counter counts as 0 once
// "total" exists.
inline constexpr const char* bytesPerPanel = "tui/bytes_per_refresh_by_panel";
inline constexpr const char* thinnedFrame = "view/frame_10M_thinned_vs_20000_points";
// This name reports "history_kib", budgeted under 64, and "series_kib", shown for information.
inline constexpr const char* historyMemory = "model/thinned_history_memory_10M_points";

}  // namespace orvik::bench::names
