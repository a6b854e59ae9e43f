// orvik-demo-service: a stand-in job service that writes a live state home,
// so the monitor has something real to show and the end-to-end tests have a
// source that changes while they watch.

#include <signal.h>
#include <time.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <vector>

#include "options.h"
#include "scenario.h"
#include "state_writer.h"

namespace {

// Set by SIGTERM and SIGINT; the main loop finishes its transaction and ends.
volatile std::sig_atomic_t stopRequested = 0;

void onStopSignal(int) {
  stopRequested = 1;
}

void installStopHandlers() {
  struct sigaction sa {};
  sa.sa_handler = onStopSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;  // no SA_RESTART: the sleep below wakes up at once
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
}

orvik::demo::Millis wallMillis() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

void sleepMillis(long ms) {
  timespec ts{ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&ts, nullptr);
}

int fail(const std::string& message) {
  std::fprintf(stderr, "orvik-demo-service: %s\n", message.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace orvik::demo;
  installStopHandlers();
  auto opts = ParseDemoOptions(std::vector<std::string>(argv + 1, argv + argc));
  if (!opts) {
    std::fprintf(stderr, "orvik-demo-service: %s\n%s", opts.error().message().c_str(),
                 DemoUsage().c_str());
    return 2;
  }
  if (opts->help) {
    std::fputs(DemoUsage().c_str(), stdout);
    return 0;
  }

  auto writer = StateWriter::Open(opts->home);
  if (!writer) return fail(writer.error().message());
  const Millis start = opts->epoch ? *opts->epoch * 1000 : wallMillis();
  DemoScenario scenario(**writer, opts->seed, start);
  // A job that hung shortly before the monitor starts: it goes quiet past
  // the monitor's stall bound of two minutes within seconds.
  if (opts->hang) scenario.AddHungJob(100 * 1000);
  orvik::Status written = scenario.WriteSnapshot();
  if (!written) return fail(written.error().message());
  if (opts->once) return 0;

  std::fprintf(stderr, "orvik-demo-service: writing %s at %.1f steps/s per running job\n",
               opts->home.c_str(), opts->rate);
  // Live time runs on from the snapshot's clock, so a pinned --epoch stays
  // consistent with the events that follow it.
  const auto t0 = std::chrono::steady_clock::now();
  auto last = t0;
  while (stopRequested == 0) {
    sleepMillis(100);
    const auto t = std::chrono::steady_clock::now();
    const double seconds = std::chrono::duration<double>(t - last).count();
    last = t;
    const Millis now =
        start + std::chrono::duration_cast<std::chrono::milliseconds>(t - t0).count();
    orvik::Status advanced = scenario.Advance(now, seconds * opts->rate);
    if (!advanced) return fail(advanced.error().message());
  }
  return 0;
}
