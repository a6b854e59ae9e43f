/*
 * Produces the output of a simulated training job, one step per TrainingStep call, from
 * closed-form curves plus noise drawn from the caller's DemoRandom. The helpers turn a
 * TrainingPlan and a step number into loss, accuracy and learning rate. TrainingStep builds events
 * and log text from them, and StartOutput and EndOutput frame the run. Each call advances
 * plan.step, so the caller's plan carries progress from one call to the next.
 */
#include "training.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace orvik::demo {

namespace {

// Decays from loss0 at step 0 toward lossFloor: at step = tau, about 37% of the gap between them
// remains.
double trainLoss(const TrainingPlan& p, double step) {
  return p.lossFloor + (p.loss0 - p.lossFloor) * std::exp(-step / p.tau);
}

// Rises from 0 toward accuracyMax with a time constant of 0.8·tau, so it levels off sooner than
// the loss does.
double trainAccuracy(const TrainingPlan& p, double step) {
  return p.accuracyMax * (1.0 - std::exp(-step / (p.tau * 0.8)));
}

// Linear warm-up, then a cosine decay to zero at the last step.
double learningRate(const TrainingPlan& p, double step) {
  // A warmup of 0 is treated as 1. With warmup = 100, step 49 gives a factor of 0.5, and every
  // step from 99 on gives 1.
  const double warm =
      std::min(1.0, (step + 1.0) / static_cast<double>(std::max<std::int64_t>(p.warmup, 1)));
  // Equals 1 at step 0 and 0 at step == total, which is where the rate reaches zero.
  const double cosine =
      0.5 * (1.0 + std::cos(std::numbers::pi * step / static_cast<double>(p.total)));
  return p.baseLR * warm * cosine;
}

DemoEvent event(Millis at, std::string type, std::string message, std::string data,
                std::string level = "info") {
  DemoEvent e;
  e.at = at;
  e.type = std::move(type);
  e.message = std::move(message);
  e.dataJSON = std::move(data);
  e.level = std::move(level);
  return e;
}

std::string clockText(Millis at) {
  // "12:34:56" out of the RFC 3339 text.
  return Timestamp(at).substr(11, 8);
}

}  // namespace

StepOutput TrainingStep(TrainingPlan& plan, DemoRandom& rng, Millis at) {
  StepOutput out;
  // Advances before reporting, so the first call reports step 1, and a failing step still counts.
  const std::int64_t step = ++plan.step;
  const double s = static_cast<double>(step);

  // From the failure step on, every call reports only the out-of-memory error and the traceback,
  // with no metrics.
  if (plan.failAt && step >= *plan.failAt) {
    out.failed = true;
    out.events.push_back(
        event(at, "error", "RuntimeError: device out of memory (tried to allocate 2.00 GiB)",
              JsonWriter().Int("_step", step).Num("allocated_gib", 78.6, 1).Text(), "error"));
    out.stderrText = fmt::format(
        "Traceback (most recent call last):\n"
        "  File \"train.py\", line 214, in <module>\n"
        "    main(cfg)\n"
        "  File \"train.py\", line 187, in main\n"
        "    loss = model(batch).loss\n"
        "RuntimeError: device out of memory (tried to allocate 2.00 GiB; 78.6 GiB in use)\n");
    out.stdoutText = fmt::format("[{}] step {}: aborting\n", clockText(at), step);
    return out;
  }

  // A plan without metrics reports only a progress event and a batch line for each step.
  if (!plan.metrics) {
    out.events.push_back(event(at, "progress", fmt::format("batch {}/{}", step, plan.total),
                               JsonWriter().Int("current", step).Int("total", plan.total).Text()));
    out.stdoutText = fmt::format("[{}] batch {}/{} done\n", clockText(at), step, plan.total);
    out.finished = step >= plan.total;
    return out;
  }

  // The noisy loss is kept at zero or above, and accuracy is clamped to [0, 1].
  const double loss = std::max(0.0, trainLoss(plan, s) * (1.0 + 0.04 * rng.Noise()));
  const double accuracy = std::clamp(trainAccuracy(plan, s) + 0.01 * rng.Noise(), 0.0, 1.0);
  const double lr = learningRate(plan, s);
  out.events.push_back(event(at, "metric", "",
                             JsonWriter()
                                 .Num("loss", loss, 4)
                                 .Num("accuracy", accuracy, 4)
                                 .Num("learning_rate", lr, 8)
                                 .Int("_step", step)
                                 .Str("stage", "train")
                                 .Text()));
  out.stdoutText = fmt::format("[{}] step {:>5}/{} loss={:.4f} acc={:.4f} lr={:.2e}\n",
                               clockText(at), step, plan.total, loss, accuracy, lr);

  // A progress event is also sent on the final step, even when total is not a multiple of
  // progressEvery.
  if (plan.progressEvery > 0 && (step % plan.progressEvery == 0 || step == plan.total)) {
    out.events.push_back(event(
        at, "progress", fmt::format("step {}/{}", step, plan.total),
        JsonWriter().Int("current", step).Int("total", plan.total).Str("stage", "train").Text()));
  }
  if (plan.evalEvery > 0 && step % plan.evalEvery == 0) {
    // The evaluation loss is the curve without training noise, scaled by 1.08 with its own noise
    // added.
    const double evalLoss = trainLoss(plan, s) * (1.08 + 0.02 * rng.Noise());
    const double evalAccuracy =
        std::clamp(trainAccuracy(plan, s) * 0.97 + 0.005 * rng.Noise(), 0.0, 1.0);
    out.events.push_back(event(at, "metric", fmt::format("eval at step {}", step),
                               JsonWriter()
                                   .Num("loss", evalLoss, 4)
                                   .Num("accuracy", evalAccuracy, 4)
                                   .Int("_step", step)
                                   .Str("stage", "eval")
                                   .Text()));
    // The step is zero-padded to six digits: step 500 gives "checkpoints/step_000500.pt".
    const std::string checkpoint = fmt::format("checkpoints/step_{:06}.pt", step);
    out.events.push_back(event(at, "checkpoint", "saved " + checkpoint,
                               JsonWriter().Str("path", checkpoint).Int("_step", step).Text()));
    // Appended, so the evaluation line follows that step's training line in stdout.
    out.stdoutText += fmt::format("[{}] eval loss={:.4f} acc={:.4f}; saved {}\n", clockText(at),
                                  evalLoss, evalAccuracy, checkpoint);
  }
  // Adds a slow-worker warning on every 97th step; this is the only place a step draws from
  // rng.Between.
  if (step % 97 == 0) {
    out.stderrText = fmt::format("[{}] warning: dataloader worker 3 slow (batch wait {} ms)\n",
                                 clockText(at), rng.Between(180, 900));
  }
  out.finished = step >= plan.total;
  return out;
}

// A job that has no pid reports 0 in its "started" event.
StepOutput StartOutput(const DemoJob& job, Millis at) {
  StepOutput out;
  out.events.push_back(event(
      at, "status", "started",
      JsonWriter().Int("pid", job.pid.value_or(0)).Str("command", job.command).Text(), "info"));
  out.stdoutText = fmt::format("[{}] starting: {}\n", clockText(at), job.command);
  return out;
}

StepOutput EndOutput(const DemoJob& job, const std::string& status, Millis at) {
  StepOutput out;
  const std::int64_t code = job.exitCode.value_or(0);
  // Only "completed" is logged at info level; any other status, such as "cancelled", is logged as
  // a warning, and a missing exit code reports 0.
  out.events.push_back(event(at, "status", status, JsonWriter().Int("exit_code", code).Text(),
                             status == "completed" ? "info" : "warning"));
  out.stdoutText = fmt::format("[{}] {} (exit {})\n", clockText(at), status, code);
  return out;
}

}  // namespace orvik::demo
