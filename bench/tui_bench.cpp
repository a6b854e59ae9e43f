// The terminal layer on its own: a 250 × 60 frame built through the styles,
// a braille canvas of 40 000 line segments, and the bytes the frame encoder
// writes for an unchanged frame and for a frame with one changed line.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>

#include "names.h"
#include "tui/blocks.h"
#include "tui/color.h"
#include "tui/frame_encoder.h"
#include "tui/line_chart.h"
#include "tui/style.h"
#include "tui/width.h"

namespace orvik::bench {
namespace {

using tui::Color;
using tui::Style;

// The chart, its axes and all 40 000 segments are rebuilt inside the timed loop, so each iteration
// pays for the whole canvas.
void canvas40k(benchmark::State& state) {
  const Style s = Style().Foreground(Color::Hex("#3987e5"));
  for (auto _ : state) {
    tui::LineChartOptions opts;
    opts.xStep = 17;
    opts.yStep = 7;
    // Segment i joins the points at i and i + 1 on sin(0.01·x), so the 40 000 segments cover 400
    // radians, about 64 periods, all inside 0..40000 by -1..1.
    tui::LineChart c(120, 30, 0, 40000, -1, 1, std::move(opts));
    c.DrawAxes();
    for (int i = 0; i < 40000; ++i) {
      c.DrawLine(i, std::sin(i * 0.01), i + 1, std::sin((i + 1) * 0.01), s);
    }
    // View turns the canvas into its text, and DoNotOptimize keeps that result from being dropped.
    benchmark::DoNotOptimize(c.View());
  }
}

// Lines far outside the canvas: clipping must cost no more than drawing.
void canvasOffscreen(benchmark::State& state) {
  const Style s = Style().Foreground(Color::Hex("#3987e5"));
  for (auto _ : state) {
    tui::LineChart c(120, 30, 0, 1, 0, 1, tui::LineChartOptions{});
    // At i = 0 the segment is the vertical line x = 0 from y = 5e11 to 1e12, far above the 0..1
    // range; every later segment spans ±1e12·i in x.
    for (int i = 0; i < 40000; ++i) c.DrawLine(-1e12 * i, 5e11, 1e12 * i, 1e12, s);
    benchmark::DoNotOptimize(c.View());
  }
}

// Two bordered 120-column panes of styled text, side by side.
std::string styledFrame(int variant) {
  const Style border = Style().Foreground(Color::Hex("#8b8b8b"));
  const Style title = Style().Bold().Foreground(Color::Hex("#c9c9c9"));
  const Style fill = Style().MaxWidth(120);
  const std::string inner =
      title.Render("job-1234 running") + " ● 42% ███████░░░░ evt 12 · tags a,b 中文";
  std::string left, right;
  // Only rows after the first add a newline before the line, so neither pane ends with one; both
  // panes receive the same line.
  for (int r = 0; r < 60; ++r) {
    // Only row 30 carries the variant number, so frames built with different variants differ in
    // that row alone.
    std::string line = fill.Render(r == 30 ? inner + " #" + std::to_string(variant) : inner);
    // Width counts display columns, not bytes, so wide characters such as 中文 count twice; max(0,
    // …) keeps the padding count from going negative when a line is already 120 columns or wider.
    line.append(static_cast<std::size_t>(std::max(0, 120 - tui::Width(line))), ' ');
    line = border.Render("│" + line + "│");
    (r ? left += "\n" : left) += line;
    (r ? right += "\n" : right) += line;
  }
  // The two panes are joined with one blank column between them.
  return tui::JoinHorizontal({left, " ", right});
}

void frame250x60(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(styledFrame(0));
}

tui::View viewOf(std::string content) {
  tui::View v;
  v.content = std::move(content);
  v.altScreen = true;
  v.mouse = tui::MouseMode::CellMotion;
  return v;
}

void encodeUnchanged(benchmark::State& state) {
  const tui::View v = viewOf(styledFrame(0));
  tui::FrameEncoder enc(tui::ColorProfile::TrueColor, 60);
  std::string out;
  // The first encode is outside the timed loop, so every timed pass encodes a frame identical to
  // the previous one.
  enc.Encode(v, out);
  for (auto _ : state) {
    // Clearing keeps only the latest pass's bytes, which the counter reports after the loop.
    out.clear();
    enc.Encode(v, out);
  }
  state.counters["bytes"] = static_cast<double>(out.size());
}

// Row 30 of the frame gains a marker in both panes; the rest stays.
void encodeOneLine(benchmark::State& state) {
  const tui::View a = viewOf(styledFrame(1));
  const tui::View b = viewOf(styledFrame(2));
  tui::FrameEncoder enc(tui::ColorProfile::TrueColor, 60);
  std::string out;
  // After priming with a, the loop encodes b, a, b, …, so each timed pass changes exactly row 30
  // relative to the frame before it.
  enc.Encode(a, out);
  bool flip = false;
  for (auto _ : state) {
    out.clear();
    enc.Encode(flip ? a : b, out);
    flip = !flip;
  }
  const std::string& content = b.content;
  std::size_t start = 0;
  // Skipping 30 newlines leaves start at row 30, the 0-based row that carries the marker.
  for (int r = 0; r < 30; ++r) start = content.find('\n', start) + 1;
  // The line's byte length, escape sequences included, is reported beside the encoder's output to
  // show how close the output comes to resending one line.
  const std::size_t lineBytes = content.find('\n', start) - start;
  state.counters["bytes"] = static_cast<double>(out.size());
  state.counters["line_bytes"] = static_cast<double>(lineBytes);
}

void registerAll() {
  benchmark::RegisterBenchmark("tui/canvas_40000_segments", canvas40k)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("tui/canvas_40000_offscreen_segments", canvasOffscreen)
      ->Unit(benchmark::kMillisecond);
  benchmark::RegisterBenchmark("tui/frame_250x60_styles", frame250x60)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark(names::unchangedFrame, encodeUnchanged)
      ->Unit(benchmark::kMicrosecond);
  benchmark::RegisterBenchmark(names::oneLineFrame, encodeOneLine)->Unit(benchmark::kMicrosecond);
}

const bool registered = (registerAll(), true);

}  // namespace
}  // namespace orvik::bench
