/*
 * Builds the demo service's fake world: jobs in every status, plus job shadows kept by two
 * remotes, and new queued jobs submitted later. baseJob gives a job its id, times and log paths.
 * started and ended then stamp the run's lifetime, plan fills the training-curve parameters, and
 * runJSON writes the run metadata. All of them draw from the shared DemoRandom, which is passed by
 * mutable reference, so the order of calls decides which ids, commits and pids each job receives.
 */
#include "catalog.h"

#include <fmt/format.h>

#include <array>
#include <string>

namespace orvik::demo {

namespace {

// Offsets are counted in Millis, so for example 7 * kMinute is 420000.
constexpr Millis kMinute = 60 * 1000;

// A fixed profile of where and by whom a run was made, shared by several jobs. An empty gpu gives
// an empty gpus array.
struct RunRecord {
  const char* author;
  const char* host;
  const char* branch;
  const char* repository;
  int cpus;
  const char* gpu;  // "" for none
};

// Nests a git object, with a fresh 40-character hex commit per call, inside the run object. Jobs
// that share a RunRecord therefore still differ in their commit.
std::string runJSON(DemoRandom& rng, const RunRecord& r) {
  JsonWriter git;
  git.Str("branch", r.branch).Str("commit", rng.Hex(40)).Str("repository", r.repository);
  JsonWriter run;
  run.Str("author", r.author)
      .Str("hostname", r.host)
      .Raw("git", git.Text())
      .Int("cpu_count", r.cpus)
      .Str("python", "3.11.9");
  // This tests the first character rather than comparing strings, so gpu must be a non-null,
  // possibly empty, C string.
  if (*r.gpu != '\0') {
    run.Raw("gpus", "[" + JsonWriter().Str("name", r.gpu).Int("memory_mb", 81920).Text() + "]");
  } else {
    run.Raw("gpus", "[]");
  }
  return run.Text();
}

// updatedAt starts equal to createdAt. The three paths are derived from the new id: an id
// "job-0a1b2c3d" gives "logs/job-0a1b2c3d.out".
DemoJob baseJob(DemoRandom& rng, std::string name, std::string command, std::string status,
                Millis created) {
  DemoJob job;
  job.id = NewJobID(rng);
  job.name = std::move(name);
  job.command = std::move(command);
  job.status = std::move(status);
  job.createdAt = Timestamp(created);
  job.updatedAt = job.createdAt;
  job.stdoutPath = "logs/" + job.id + ".out";
  job.stderrPath = "logs/" + job.id + ".err";
  job.eventsPath = "events/" + job.id + ".jsonl";
  return job;
}

// Call this after baseJob. It moves updatedAt to the start time, and the worker pid is always the
// drawn pid plus 3.
void started(DemoJob& job, DemoRandom& rng, Millis at) {
  job.startedAt = Timestamp(at);
  job.updatedAt = job.startedAt;
  job.pid = rng.Between(20000, 90000);
  job.workerPid = *job.pid + 3;
}

// This leaves startedAt alone, so a job that ran needs started() first. Calling only this yields
// an end time without a start time.
void ended(DemoJob& job, Millis at, std::int64_t exitCode) {
  job.endedAt = Timestamp(at);
  job.updatedAt = job.endedAt;
  job.exitCode = exitCode;
}

// The derived values use integer division on total: 1200 gives tau 300.0, warmup 60 and evalEvery
// 100, while 50 gives warmup 2 and evalEvery 4.
TrainingPlan plan(std::int64_t step, std::int64_t total, double loss0, double lossFloor,
                  double accuracyMax, double baseLR) {
  TrainingPlan p;
  p.step = step;
  p.total = total;
  p.loss0 = loss0;
  p.lossFloor = lossFloor;
  p.tau = static_cast<double>(total) / 4.0;
  p.accuracyMax = accuracyMax;
  p.baseLR = baseLR;
  p.warmup = total / 20;
  p.evalEvery = total / 12;
  return p;
}

// Four profiles. Only the last has no GPU, so the data jobs built from it carry an empty gpus
// array.
const RunRecord kMira{"mira", "gpu-node-03",
                      "main", "https://git.example.com/ml/vision-models.git",
                      32,     "A100-SXM4-80GB"};
const RunRecord kTomas{
    "tomas", "gpu-node-07",   "feat/squad-v2", "git@git.example.com:ml/nlp-finetune.git",
    48,      "H100-PCIe-80GB"};
const RunRecord kAnu{
    "anu", "gpu-node-01",   "exp/longer-context", "https://git.example.com/ml/lm-pretrain.git",
    64,    "H100-SXM5-80GB"};
const RunRecord kData{
    "ci-bot", "etl-worker-2", "main", "https://git.example.com/data/pipelines.git", 16, ""};

}  // namespace

// Created 7 minutes and started 6 minutes before now, still "running". hungAt lies quiet Millis
// before now, so a quiet of 90000 marks the job silent for 90 s.
DemoJob HungJob(DemoRandom& rng, Millis now, Millis quiet) {
  DemoJob job = baseJob(rng, "feature-extract-hung", "python extract.py --split train --workers 8",
                        "running", now - 7 * kMinute);
  started(job, rng, now - 6 * kMinute);
  job.tags = {"data"};
  job.notes = "stuck on a dead NFS mount";
  job.runJSON = runJSON(rng, kData);
  job.training = plan(300, 1000, 3.1, 0.6, 0.7, 1e-3);
  job.hungAt = now - quiet;
  return job;
}

// Eight hex characters after "job-". Whether ids stay distinct rests on what rng produces.
std::string NewJobID(DemoRandom& rng) {
  return "job-" + rng.Hex(8);
}

DemoWorld BuildCatalog(DemoRandom& rng, Millis now) {
  DemoWorld w;
  // Turns a number of minutes, which may be fractional, into an absolute time before now,
  // truncating: ago(1.5) is now - 90000.
  auto ago = [now](double minutes) { return now - static_cast<Millis>(minutes * kMinute); };

  // Running training jobs; the first is about to finish so that a queued
  // job takes its place soon after the demo starts.
  DemoJob resnet = baseJob(rng, "resnet50-imagenet", "python train.py --model resnet50 --epochs 90",
                           "running", ago(42));
  started(resnet, rng, ago(40));
  resnet.tags = {"vision", "baseline"};
  resnet.notes = "full run with the lr from last week's sweep";
  resnet.runJSON = runJSON(rng, kMira);
  // At step 1140 of 1200 only 60 steps remain, which is exactly one warmup length (1200 / 20).
  resnet.training = plan(1140, 1200, 6.9, 0.9, 0.76, 0.1);

  DemoJob bert = baseJob(rng, "bert-finetune-squad", "python finetune.py --task squad_v2 --bs 32",
                         "running", ago(20));
  started(bert, rng, ago(18));
  bert.tags = {"nlp", "squad"};
  bert.runJSON = runJSON(rng, kTomas);
  bert.training = plan(260, 900, 5.8, 1.1, 0.83, 3e-5);

  DemoJob gpt = baseJob(rng, "gpt2-small-pretrain", "torchrun --nproc 8 pretrain.py --size small",
                        "running", ago(9));
  started(gpt, rng, ago(8));
  gpt.tags = {"lm", "pretrain"};
  gpt.notes = "context 2048, new tokenizer";
  gpt.runJSON = runJSON(rng, kAnu);
  gpt.training = plan(700, 2000, 10.8, 2.9, 0.41, 6e-4);

  // A worker that lost its supervisor mid-way.
  DemoJob prep =
      baseJob(rng, "data-prep-shard-07", "python prepare.py --shard 7", "orphaned", ago(185));
  started(prep, rng, ago(180));
  // This has to follow started(), which had set updatedAt to 180 minutes ago. The later assignment
  // leaves the job silent since 120 minutes ago.
  prep.updatedAt = Timestamp(ago(120));
  prep.runJSON = runJSON(rng, kData);
  prep.training = plan(45, 100, 1, 1, 1, 1);
  // plan() creates the training value first, so the flag can only be switched off after that
  // assignment.
  prep.training->metrics = false;

  // Waiting their turn, in a status this monitor build has no meaning for.
  DemoJob lora =
      baseJob(rng, "llama-lora-r16", "python lora.py --rank 16 --steps 800", "queued", ago(4));
  // Queued jobs never go through started(), so they have no pid, startedAt or worker pid, and
  // their plan begins at step 0.
  lora.tags = {"lm", "lora"};
  lora.runJSON = runJSON(rng, kAnu);
  lora.training = plan(0, 800, 3.2, 1.4, 0.62, 2e-4);
  DemoJob whisper =
      baseJob(rng, "whisper-small-ft", "python asr_finetune.py --model small", "queued", ago(1));
  whisper.tags = {"speech"};
  whisper.runJSON = runJSON(rng, kTomas);
  whisper.training = plan(0, 700, 4.1, 0.6, 0.88, 1e-4);

  DemoJob vit = baseJob(rng, "vit-sweep-lr3e-3", "python train.py --model vit_b16 --lr 3e-3",
                        "failed", ago(70));
  started(vit, rng, ago(65));
  // Failed after 7 minutes with exit code 1. failAt equals the plan's step of 130, so the curve
  // stops where the job did.
  ended(vit, ago(58), 1);
  vit.tags = {"vision", "sweep"};
  vit.runJSON = runJSON(rng, kMira);
  vit.training = plan(130, 1000, 6.9, 1.2, 0.7, 3e-3);
  vit.training->failAt = 130;

  DemoJob hparam =
      baseJob(rng, "hparam-search-12", "python search.py --trial 12", "cancelled", ago(100));
  started(hparam, rng, ago(95));
  ended(hparam, ago(80), 143);
  // The stop was asked for 2000 ms before the job ended.
  hparam.stopRequestedAt = Timestamp(ago(80) - 2000);
  hparam.tags = {"sweep"};
  hparam.notes = "stopped: superseded by trial 14";
  hparam.runJSON = runJSON(rng, kTomas);
  hparam.training = plan(200, 1000, 5.2, 1.5, 0.7, 1e-3);

  DemoJob evalJob =
      baseJob(rng, "eval-resnet50-val", "python evaluate.py --split val", "completed", ago(120));
  // Created and started at the same moment, so this job shows no time spent waiting.
  started(evalJob, rng, ago(120));
  ended(evalJob, ago(114), 0);
  evalJob.tags = {"vision", "eval"};
  evalJob.runJSON = runJSON(rng, kMira);
  evalJob.training = plan(50, 50, 1, 1, 1, 1);
  evalJob.training->metrics = false;

  DemoJob mnist = baseJob(rng, "mnist-baseline", "python train.py --model lenet --epochs 5",
                          "completed", ago(300));
  started(mnist, rng, ago(290));
  ended(mnist, ago(278), 0);
  mnist.tags = {"baseline"};
  mnist.runJSON = runJSON(rng, kMira);
  mnist.training = plan(300, 300, 2.3, 0.05, 0.99, 1e-3);

  DemoJob tokenizer = baseJob(rng, "tokenizer-build", "python build_tokenizer.py --vocab 50k",
                              "completed", ago(1500));
  started(tokenizer, rng, ago(1490));
  ended(tokenizer, ago(1472), 0);
  // This job gets no training plan and no tags.
  tokenizer.runJSON = runJSON(rng, kData);

  // The jobs are copied into the world in this order.
  w.jobs = {resnet, bert, gpt, prep, lora, whisper, vit, hparam, evalJob, mnist, tokenizer};

  // Two remotes; the first has moved on to epoch 3, which retires the
  // shadows it kept under epoch 2.
  w.remotes = {{"gpu-east", 3}, {"lab-box", 1}};
  // updatedAt sits at half the creation age: created 30 minutes ago gives updated 15 minutes ago.
  // The payload holds only name and command.
  auto shadow = [&](std::string remote, std::string id, std::string status, std::string name,
                    std::string command, double createdMin, std::int64_t epoch) {
    DemoShadow s;
    s.remoteID = std::move(remote);
    s.remoteJobID = std::move(id);
    s.status = std::move(status);
    s.payloadJSON = JsonWriter().Str("name", name).Str("command", command).Text();
    s.createdAt = Timestamp(ago(createdMin));
    s.updatedAt = Timestamp(ago(createdMin / 2));
    s.stateEpoch = epoch;
    return s;
  };
  w.shadows.push_back(shadow("lab-box", "lb-0193", "completed", "rl-cartpole-ppo",
                             "python ppo.py --env cartpole", 180, 1));
  w.shadows.push_back(shadow("gpu-east", "ge-4821", "running", "sdxl-render-batch",
                             "python render.py --batch 64", 30, 3));
  // A shadow whose status string is empty.
  w.shadows.push_back(shadow("gpu-east", "ge-4822", "", "clip-eval", "python eval_clip.py", 2, 3));
  w.shadows.push_back(shadow("gpu-east", "ge-4700", "running", "old-epoch-render",
                             "python render.py --batch 8", 240, 2));
  DemoShadow superseded = shadow("lab-box", "lb-0150", "failed", "superseded-run",
                                 "python ppo.py --env hopper", 200, 1);
  // The mark is set before push_back copies the shadow, so the stored copy carries it.
  superseded.supersededAt = Timestamp(ago(150));
  DemoShadow suppressed = shadow("lab-box", "lb-0151", "running", "suppressed-run",
                                 "python ppo.py --env walker", 190, 1);
  suppressed.suppressedAt = Timestamp(ago(100));
  w.shadows.push_back(superseded);
  w.shadows.push_back(suppressed);
  return w;
}

// The template cycles with serial modulo 4. Serial 5 picks the second template and is named
// "wav2vec-ctc-05"; {:02} only pads, so 123 stays "123". Even serials use the first profile and
// odd ones the third.
DemoJob SubmitJob(DemoRandom& rng, std::int64_t serial, Millis now) {
  struct Template {
    const char* name;
    const char* command;
    const char* tag;
    std::int64_t total;
    double loss0, lossFloor, accuracyMax, baseLR;
  };
  static const std::array<Template, 4> templates = {{
      {"unet-segmentation", "python seg.py --model unet --dataset cityscapes", "vision", 600, 1.9,
       0.35, 0.81, 5e-4},
      {"wav2vec-ctc", "python asr.py --model wav2vec2 --ctc", "speech", 500, 7.5, 0.8, 0.9, 1e-4},
      {"mixer-cifar100", "python train.py --model mlp_mixer --dataset cifar100", "vision", 400, 4.6,
       1.3, 0.68, 1e-3},
      {"t5-summarize", "python finetune.py --model t5-base --task cnn_dm", "nlp", 700, 3.4, 1.6,
       0.55, 3e-4},
  }};
  const Template& t = templates[static_cast<size_t>(serial) % templates.size()];
  DemoJob job = baseJob(rng, fmt::format("{}-{:02}", t.name, serial), t.command, "queued", now);
  job.tags = {t.tag};
  job.runJSON = runJSON(rng, serial % 2 == 0 ? kMira : kAnu);
  job.training = plan(0, t.total, t.loss0, t.lossFloor, t.accuracyMax, t.baseLR);
  // Every third submission runs out of memory a third of the way in.
  if (serial % 3 == 2) job.training->failAt = t.total / 3;
  return job;
}

}  // namespace orvik::demo
