/*
 * Keeps the follow scrollback in the model. Each logFollowMsg is merged by applyFollow only if it
 * answers the model's current cursors; stdout's chunk is appended before stderr's, and the oldest
 * lines are then trimmed to the limits. followAfter runs after every Update with a probe taken
 * before it. It counts answered reads and sends at most one follow read, or a one-off tail read
 * when the selection moves under a pane that is not following. LogPaneLines hides whether the pane
 * shows that scrollback or the plain tail. lowerScroll counts lines up from the newest, so growth
 * has to shift a paused view.
 */
#include "monitor/model/log_follow.h"

#include <algorithm>
#include <variant>
#include <vector>

#include "monitor/model/commands.h"
#include "monitor/model/lower_scroll.h"

namespace orvik::monitor {

namespace {

constexpr std::string_view outMark = "[stdout] ";
constexpr std::string_view errMark = "[stderr] ";

std::string_view markOf(LogStream s) {
  return s == LogStream::out ? outMark : errMark;
}

const char* changeText(LogChange c) {
  switch (c) {
    case LogChange::truncated:
      return "log truncated";
    case LogChange::replaced:
      return "log replaced";
    case LogChange::removed:
      return "log removed";
    case LogChange::none:
      break;
  }
  return "";
}

void resetScrollback(LogFollow& f) {
  f.job.clear();
  f.out = LogCursor{};
  f.err = LogCursor{};
  f.lines.clear();
  f.bytes = 0;
  f.partialOut.clear();
  f.partialErr.clear();
}

void push(LogFollow& f, LogStream s, bool notice, std::string text) {
  f.bytes += text.size();
  f.lines.push_back(FollowLine{s, notice, std::move(text)});
}

void appendChunk(LogFollow& f, LogStream s, LogChunk& chunk) {
  // A truncate, replace or remove notice comes before the chunk's lines and is tagged with the
  // stream it concerns.
  if (chunk.Change != LogChange::none) push(f, s, true, changeText(chunk.Change));
  for (std::string& line : chunk.Lines) push(f, s, false, std::move(line));
  (s == LogStream::out ? f.partialOut : f.partialErr) = std::move(chunk.Partial);
  (s == LogStream::out ? f.out : f.err) = chunk.Next;
}

// The oldest lines go once either bound is passed; returns how many.
std::size_t trim(LogFollow& f) {
  std::size_t dropped = 0;
  // bytes stays the sum of the kept lines' text sizes: push adds each size and this loop subtracts
  // each one it drops.
  while (!f.lines.empty() && (f.lines.size() > followLineLimit || f.bytes > followByteLimit)) {
    f.bytes -= f.lines.front().text.size();
    f.lines.pop_front();
    ++dropped;
  }
  return dropped;
}

std::string errorText(const FollowedLogs& logs) {
  std::string text;
  // With errors on stderr only, the text is "stderr: …"; with both, it is "stdout: …; stderr: …".
  if (!logs.Out.Err.empty()) text = "stdout: " + logs.Out.Err;
  if (!logs.Err.Err.empty()) {
    if (!text.empty()) text += "; ";
    text += "stderr: " + logs.Err.Err;
  }
  return text;
}

int paneCount(const Model& m) {
  return static_cast<int>(logPaneCount(m));
}

// The pane shows the scrollback once the followed job's first read is in;
// until then the tail it showed before.
bool scrollbackShown(const Model& m) {
  return following(m) && !m.follow.job.empty() && m.follow.job == m.selectedJobID();
}

}  // namespace

std::pair<Model, Cmd> toggleFollow(Model m) {
  // With the pane closed the key does nothing. Turning follow on sends no read here; followAfter
  // sees that the probe was not following and sends the first one.
  if (!m.showLogs) return {std::move(m), Cmd{}};
  m.follow.on = !m.follow.on;
  if (m.follow.on) return {std::move(m), Cmd{}};
  // The pane shows a snapshot in its own order again, as of now.
  resetScrollback(m.follow);
  m.lowerScroll = 0;
  Cmd tail = logTailCmd(m);
  return {std::move(m), std::move(tail)};
}

bool following(const Model& m) {
  return m.follow.on && m.showLogs;
}

bool followPaused(const Model& m) {
  return following(m) && m.lowerScroll > 0 && lowerMaxScroll(m, paneCount(m)) > 0;
}

Model applyFollow(Model m, const logFollowMsg& msg) {
  // Answers from an older generation, for a job that is no longer selected, or arriving after
  // following stopped are dropped whole.
  if (!following(m) || msg.Gen != m.gen || msg.JobID != m.selectedJobID()) return m;
  LogFollow& f = m.follow;
  // same is false on the first answer for this job, so that request must have started from empty
  // cursors.
  const bool same = f.job == msg.JobID;
  // An answer to cursors the model has moved past (or reset) would add its
  // lines twice.
  const LogCursor out = same ? f.out : LogCursor{};
  const LogCursor err = same ? f.err : LogCursor{};
  if (!(msg.FromOut == out) || !(msg.FromErr == err)) return m;
  if (!same) {
    resetScrollback(f);
    f.job = msg.JobID;
    m.lowerScroll = 0;
  }

  const std::size_t before = logPaneCount(m);
  FollowedLogs logs = msg.Logs;
  appendChunk(f, LogStream::out, logs.Out);
  appendChunk(f, LogStream::err, logs.Err);
  const std::size_t dropped = trim(f);
  // A paused view keeps showing the same lines while new ones arrive below.
  if (m.lowerScroll > 0) {
    // grown counts the pane lines added, including those trim pushed out. Example: 100 lines
    // before, 10 appended and 4 dropped gives 106, so grown = 106 + 4 - 100 = 10, and the scroll
    // rises by 10 to keep the same lines in view.
    const std::size_t grown = logPaneCount(m) + dropped - before;
    m.lowerScroll =
        std::min(m.lowerScroll + static_cast<int>(grown), lowerMaxScroll(m, paneCount(m)));
  }

  // A follow answer also clears the loading flag and records its errors in the same fields a tail
  // read uses.
  m.logLoading = false;
  m.logTailJob = msg.JobID;
  m.logTailErr = errorText(logs);
  return m;
}

LogPaneLines::LogPaneLines(const Model& m) : m_(m), scrollback_(scrollbackShown(m)) {
  const LogFollow& f = m.follow;
  if (scrollback_) {
    // Each unfinished line adds a row only when it is non-empty.
    size_ = f.lines.size() + (f.partialOut.empty() ? 0 : 1) + (f.partialErr.empty() ? 0 : 1);
  } else {
    // A tail that belongs to a job no longer selected shows nothing.
    size_ = m.logTailJob == m.selectedJobID() ? m.logTail.size() : 0;
  }
}

LogPaneLine LogPaneLines::operator[](std::size_t i) const {
  // Tail lines carry no stream mark.
  if (!scrollback_) return {"", m_.logTail[i], false};
  const LogFollow& f = m_.follow;
  if (i < f.lines.size()) {
    const FollowLine& l = f.lines[i];
    return {markOf(l.stream), l.text, l.notice};
  }
  // Index lines.size() is stdout's partial line when it has one; any later index is stderr's
  // partial line.
  if (i == f.lines.size() && !f.partialOut.empty()) return {outMark, f.partialOut, false};
  return {errMark, f.partialErr, false};
}

std::size_t logPaneCount(const Model& m) {
  // Each call builds a LogPaneLines, so a walk over many lines should keep one instead.
  return LogPaneLines(m).size();
}

LogPaneLine logPaneLine(const Model& m, std::size_t i) {
  return LogPaneLines(m)[i];
}

FollowProbe probeFollow(const Model& m, const Msg& msg) {
  FollowProbe p;
  p.selected = m.selectedJobID();
  p.following = following(m);
  // A refresh counts as applied only when its generation is the model's current one.
  if (const auto* r = std::get_if<refreshMsg>(&msg)) p.passApplied = r->Gen == m.gen;
  p.followArrived = std::holds_alternative<logFollowMsg>(msg);
  return p;
}

std::pair<Model, Cmd> followAfter(const FollowProbe& before, Model m, Cmd next) {
  // Any arrived follow message answers a read, even one applyFollow dropped.
  if (before.followArrived && m.follow.reads > 0) --m.follow.reads;
  if (!m.showLogs) {
    m.follow.on = false;
    m.follow.due = false;
  }
  // Once following stops, the scrollback is not kept.
  if (!m.follow.on && !m.follow.job.empty()) resetScrollback(m.follow);
  const std::string selected = m.selectedJobID();
  const bool moved = before.selected != selected;
  // After quitting, no new reads are sent.
  if (m.quit) return {std::move(m), std::move(next)};

  Cmd read;
  if (m.showLogs && !m.follow.on && moved) {
    // A new job under the open pane: its tail, once.
    m.logLoading = true;
    read = logTailCmd(m);
  } else if (following(m)) {
    if (moved) {
      resetScrollback(m.follow);
      m.lowerScroll = 0;
    }
    // An answer arrived but the scrollback is not the selected job's, so it was dropped as out of
    // date and another read is needed.
    const bool stale = before.followArrived && m.follow.job != selected;
    if (m.follow.due || before.passApplied || !before.following || moved || stale) {
      // With a read in flight, the wish is kept in due; the answer's arrival lowers reads, and the
      // next followAfter sends it.
      if (m.follow.reads > 0) {
        m.follow.due = true;
      } else {
        m.follow.due = false;
        read = logFollowCmd(m);
        // Only a non-empty command is counted as in flight, so reads cannot stay above zero with
        // nothing pending.
        if (read) ++m.follow.reads;
      }
    }
  }
  if (!read) return {std::move(m), std::move(next)};
  if (!next) return {std::move(m), std::move(read)};
  std::vector<Cmd> both;
  both.push_back(std::move(next));
  both.push_back(std::move(read));
  return {std::move(m), Cmd::Batch(std::move(both))};
}

}  // namespace orvik::monitor
