// Where the terminal's bytes go while the dashboard follows running jobs: 40
// refreshes at 160 × 48, each bringing one point of every charted series and
// a quarter second of age, encoded as the terminal is sent them; every byte
// counted against the panel of the cell it lands in.

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <string_view>

#include "model_builder.h"
#include "monitor/model/layout.h"
#include "monitor/view/view.h"
#include "names.h"
#include "tui/frame_encoder.h"
#include "tui/text_scanner.h"

namespace orvik::bench {
namespace {

bool inside(const monitor::rect& r, int col, int row) {
  return !r.empty() && col >= r.x && col < r.x + r.w && row >= r.y && row < r.y + r.h;
}

const char* panelAt(const monitor::layout& l, int col, int row) {
  if (inside(l.header, col, row)) return "header";
  if (inside(l.jobs, col, row)) return "jobs";
  if (inside(l.metrics, col, row)) return "metrics";
  if (inside(l.chartsArea, col, row)) return "charts";
  if (inside(l.lower, col, row)) return "lower";
  return "status";
}

// Adds each byte of `out` to the panel where the cursor stands when it is
// written; cursor moves count where they lead.
void attribute(std::string_view out, const monitor::layout& l,
               std::map<std::string, double>& bytes) {
  int row = 0, col = 0;
  tui::TextScanner scanner(out);
  for (tui::TextToken t = scanner.Next(); t.kind != tui::TextToken::Kind::End; t = scanner.Next()) {
    const std::string_view tok = out.substr(t.begin, t.end - t.begin);
    if (t.kind == tui::TextToken::Kind::Escape && tok.size() > 2 && tok[1] == '[') {
      const char final = tok.back();
      const std::string params(tok.substr(2, tok.size() - 3));
      if (final == 'H') {
        const auto semi = params.find(';');
        row = params.empty() ? 0 : std::stoi(params.substr(0, semi)) - 1;
        col = semi == std::string::npos ? 0 : std::stoi(params.substr(semi + 1)) - 1;
      } else if (final == 'C') {
        col += params.empty() ? 1 : std::stoi(params);
      }
      if (params.rfind('?', 0) == 0) {  // modes and the synchronized update
        bytes["frame"] += static_cast<double>(tok.size());
        continue;
      }
    }
    bytes[panelAt(l, col, row)] += static_cast<double>(tok.size());
    if (t.kind == tui::TextToken::Kind::Cluster) col += t.width;
  }
}

void bytesPerPanel(benchmark::State& state) {
  constexpr int refreshes = 40;
  std::map<std::string, double> bytes;
  for (auto _ : state) {
    state.PauseTiming();
    FixedClock clock;
    const ModelShape shape = FollowingShape();
    monitor::Model m = BuildModel(shape, clock);
    tui::FrameEncoder enc(tui::ColorProfile::Ansi256, shape.height, /*scrollRegion=*/true);
    std::string out;
    enc.Encode(monitor::DrawFrame(m), out);
    bytes.clear();
    state.ResumeTiming();
    for (int i = 1; i <= refreshes; ++i) {
      m = AdvanceModel(std::move(m), shape, clock, shape.eventsPerJob + i);
      out.clear();
      enc.Encode(monitor::DrawFrame(m), out);
      attribute(out, monitor::computeLayout(m), bytes);
    }
  }
  double total = 0;
  for (const auto& [panel, n] : bytes) {
    state.counters[panel] = n / refreshes;
    total += n;
  }
  state.counters["total"] = total / refreshes;
}

const bool registered = [] {
  benchmark::RegisterBenchmark(names::bytesPerPanel, bytesPerPanel)
      ->Unit(benchmark::kMillisecond)
      ->Iterations(1);
  return true;
}();

}  // namespace
}  // namespace orvik::bench
