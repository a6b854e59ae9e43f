/*
 * Encodes and decodes the protocol's lines, each a single JSON object: the greeting, requests, and
 * the replies to them. Every decode goes through objectLine, which caps the length and requires an
 * object. Ids, counters and lists are then clamped or bounded by maxJobs, maxTargets and
 * maxLogLines. A refresh pass is written sparsely: flags and counters appear only when they differ
 * from their defaults, and decodePass restores the defaults for whatever is absent. decodeReply
 * tells the kinds of reply apart by which key is present.
 */
#include "monitor/sources/wire.h"

#include <string>
#include <utility>

#include "base/text_cap.h"
#include "json/json.h"
#include "monitor/sources/terminal_line.h"
#include "monitor/sources/wire_json.h"

namespace orvik::monitor::wire {

namespace {

// Bounds on what one reply may make the receiver hold, beyond the line cap.
constexpr std::size_t maxJobs = 100000;
constexpr std::size_t maxTargets = 64;
constexpr std::size_t maxLogLines = 100000;

Result<JsonObject> objectLine(std::string_view line) {
  // The length is checked before parsing, so an oversized line is never decoded.
  if (line.size() > maxLineBytes) return Error("line too long", ErrorKind::Data);
  auto v = DecodeJSON(line, NonFiniteWords::numbers);
  if (!v) return Error("not JSON: " + v.error().message(), ErrorKind::Data);
  if (const JsonObject* o = v->AsObject()) return *o;
  return Error("not a JSON object", ErrorKind::Data);
}

Result<std::int64_t> idOf(const JsonObject& o) {
  const auto id = integerOf(o, "id");
  // A missing or negative id makes the whole line fail.
  if (!id || *id < 0) return Error("no request id", ErrorKind::Data);
  return *id;
}

// Appends `[a,b,...]`, each item written by write(out, item).
template <class Items, class Write>
void appendList(std::string& out, const Items& items, Write write) {
  out.push_back('[');
  bool first = true;
  for (const auto& item : items) {
    if (!first) out.push_back(',');
    first = false;
    write(out, item);
  }
  out.push_back(']');
}

std::vector<std::string> capLines(std::vector<std::string> lines) {
  // What the remote reader made of its log, taken as a local log line is.
  for (std::string& l : lines) l = std::string(terminalLine(l));
  return lines;
}

void appendPass(ObjectWriter& w, const RefreshResult& p) {
  if (!p.JobsOK) w.flag("nojobs", true);
  // A Mode of "sqlite" is not written; a decoded pass without "mode" keeps RefreshResult's default
  // Mode.
  if (p.Mode != "sqlite") w.text("mode", p.Mode);
  if (p.Stale) w.flag("stale", true);
  if (p.Fallback) w.flag("fallback", true);
  if (p.Empty) w.flag("empty", true);
  if (p.More) w.flag("more", true);
  if (p.RemoteLeftOut != 0) w.integer("left", p.RemoteLeftOut);
  if (p.Malformed != 0) w.integer("bad", p.Malformed);
  if (p.Warnings != 0) w.integer("warn", p.Warnings);
  if (p.WarningsNamed != 0) w.integer("named", p.WarningsNamed);
  // The warning sources are packed as bits: jobList is 1, remote 2, database 4. Remote and
  // database together give 6, which decodePass unpacks bit by bit.
  const int read = (p.WarningsRead.jobList ? 1 : 0) | (p.WarningsRead.remote ? 2 : 0) |
                   (p.WarningsRead.database ? 4 : 0);
  if (read != 0) w.integer("read", read);
}

RefreshResult decodePass(const JsonObject& o) {
  RefreshResult p;
  p.JobsOK = !flagOf(o, "nojobs");
  if (std::string mode = textOf(o, "mode"); !mode.empty()) p.Mode = std::move(mode);
  p.Stale = flagOf(o, "stale");
  p.Fallback = flagOf(o, "fallback");
  p.Empty = flagOf(o, "empty");
  p.More = flagOf(o, "more");
  // "left" is clamped at -1 so that LeftOutUnknown survives the trip, and anything lower also
  // becomes -1.
  p.RemoteLeftOut = std::max<std::int64_t>(-1, integerOf(o, "left").value_or(0));
  p.Malformed = std::max<std::int64_t>(0, integerOf(o, "bad").value_or(0));
  p.Warnings = std::max<std::int64_t>(0, integerOf(o, "warn").value_or(0));
  p.WarningsNamed = std::max<std::int64_t>(0, integerOf(o, "named").value_or(0));
  const std::int64_t read = integerOf(o, "read").value_or(0);
  p.WarningsRead = WarningSources{(read & 1) != 0, (read & 2) != 0, (read & 4) != 0};
  if (const JsonArray* ws = arrayOf(o, "warnings")) {
    for (const JsonValue& v : *ws) {
      const JsonObject* one = v.AsObject();
      // Warning entries that are not objects, or that decodeWarning rejects, are skipped.
      if (const auto w = one ? decodeWarning(*one) : std::nullopt) {
        addDistinct(p.WarningList, *w);
      }
    }
  }
  if (const JsonObject* evs = objectOf(o, "events")) {
    for (const auto& [jobID, list] : *evs) {
      // Only the number of jobs with events is capped here; the events within each job's list are
      // not counted.
      if (p.Events.size() >= maxTargets) break;
      const JsonArray* a = list.AsArray();
      if (!a) continue;
      // The job id is capped before it becomes a key, and each decoded event is given that capped
      // id.
      const std::string id = CapText(jobID);
      std::vector<Event>& out = p.Events[id];
      for (const JsonValue& v : *a) {
        if (const JsonObject* ev = v.AsObject()) out.push_back(decodeEvent(*ev, id));
      }
    }
  }
  if (const JsonArray* jobs = arrayOf(o, "jobs")) {
    for (const JsonValue& v : *jobs) {
      // Jobs beyond maxJobs are dropped silently, not refused.
      if (p.Jobs.size() >= maxJobs) break;
      if (const JsonObject* j = v.AsObject()) p.Jobs.push_back(decodeJob(*j));
    }
  }
  return p;
}

}  // namespace

std::string encodeHello(const Hello& h) {
  std::string out;
  ObjectWriter w(out);
  w.text("hello", greeting).integer("protocol", h.Protocol).text("version", h.Version);
  w.close();
  return out;
}

Result<Hello> decodeHello(std::string_view line) {
  auto o = objectLine(line);
  if (!o) return o.error();
  if (textOf(*o, "hello") != greeting) return Error("not a greeting", ErrorKind::Data);
  const auto protocol = integerOf(*o, "protocol");
  if (!protocol) return Error("greeting without a protocol", ErrorKind::Data);
  // The peer's version text is capped at 64 by CapText, since it is only used for naming.
  return Hello{static_cast<int>(*protocol), CapText(textOf(*o, "version"), 64)};
}

std::string encodeRequest(const Request& r) {
  std::string out;
  ObjectWriter w(out);
  w.integer("id", r.ID);
  switch (r.Kind) {
    case Op::refresh: {
      w.text("op", "refresh").texts("targets", r.Targets);
      std::string& seqs = w.raw("seq");
      ObjectWriter s(seqs);
      for (const std::string& t : r.Targets) {
        const auto it = r.LastSeq.find(t);
        // A seq entry is written only for a target with a known nonzero sequence, and
        // decodeRequest keeps only positive ones, so an absent entry means none.
        if (it != r.LastSeq.end() && it->second != 0) s.integer(t, it->second);
      }
      s.close();
      break;
    }
    case Op::logs:
    case Op::follow:
      w.text("op", r.Kind == Op::logs ? "logs" : "follow");
      w.text("out", r.Out).text("err", r.Err).integer("bytes", r.Bytes).integer("lines", r.Lines);
      if (r.Kind == Op::follow) {
        appendCursor(w.raw("from_out"), r.FromOut);
        appendCursor(w.raw("from_err"), r.FromErr);
      }
      break;
  }
  w.close();
  return out;
}

Result<Request> decodeRequest(std::string_view line) {
  auto o = objectLine(line);
  if (!o) return o.error();
  auto id = idOf(*o);
  if (!id) return id.error();
  Request r;
  r.ID = *id;
  const std::string op = textOf(*o, "op");
  if (op == "refresh") {
    r.Kind = Op::refresh;
    // textsOf takes at most maxTargets targets; seq values are read only for those targets.
    r.Targets = textsOf(*o, "targets", maxTargets);
    if (const JsonObject* seqs = objectOf(*o, "seq")) {
      for (const std::string& t : r.Targets) {
        if (const auto s = integerOf(*seqs, t); s && *s > 0) r.LastSeq[t] = *s;
      }
    }
    return r;
  }
  // Any op other than the three known ones is refused, and at most 32 of its bytes are echoed.
  if (op != "logs" && op != "follow") return Error("unknown request " + CapText(op, 32));
  r.Kind = op == "logs" ? Op::logs : Op::follow;
  r.Out = textOf(*o, "out");
  r.Err = textOf(*o, "err");
  // A missing or negative byte or line count becomes 0.
  r.Bytes = std::max<std::int64_t>(0, integerOf(*o, "bytes").value_or(0));
  r.Lines = std::max<std::int64_t>(0, integerOf(*o, "lines").value_or(0));
  if (const JsonObject* c = objectOf(*o, "from_out")) r.FromOut = decodeCursor(*c);
  if (const JsonObject* c = objectOf(*o, "from_err")) r.FromErr = decodeCursor(*c);
  return r;
}

std::string encodeRefreshReply(const RefreshReply& r) {
  std::string out;
  ObjectWriter w(out);
  w.integer("id", r.ID);
  appendPass(w, r.Pass);
  if (!r.Pass.WarningList.empty()) appendList(w.raw("warnings"), r.Pass.WarningList, appendWarning);
  if (!r.Pass.Events.empty()) {
    std::string& evs = w.raw("events");
    ObjectWriter byJob(evs);
    // Events are an object keyed by job id, each value being that job's list.
    for (const auto& [jobID, list] : r.Pass.Events) appendList(byJob.raw(jobID), list, appendEvent);
    byJob.close();
  }
  if (!r.Pass.Jobs.empty()) appendList(w.raw("jobs"), r.Pass.Jobs, appendJob);
  // "order" is present only when the session found the order changed.
  if (r.Order) w.texts("order", *r.Order);
  w.close();
  return out;
}

std::string encodeLogsReply(std::int64_t id, const JobLogs& logs) {
  std::string out;
  ObjectWriter w(out);
  w.integer("id", id).texts("lines", logs.Lines).textIf("error", logs.Err);
  w.close();
  return out;
}

std::string encodeFollowReply(std::int64_t id, const FollowedLogs& logs) {
  std::string out;
  ObjectWriter w(out);
  w.integer("id", id);
  appendChunk(w.raw("follow_out"), logs.Out);
  appendChunk(w.raw("follow_err"), logs.Err);
  w.close();
  return out;
}

std::string encodeErrorReply(std::int64_t id, std::string_view message) {
  std::string out;
  ObjectWriter w(out);
  w.integer("id", id).text("refused", message);
  w.close();
  return out;
}

Result<Reply> decodeReply(std::string_view line) {
  auto o = objectLine(line);
  if (!o) return o.error();
  auto id = idOf(*o);
  if (!id) return id.error();
  Reply r;
  r.ID = *id;
  // The keys are tested in a fixed order: refused, then follow_out, then lines. Any other object
  // is taken as a refresh reply, whose keys include none of the three.
  if (o->contains("refused")) {
    r.Refused = textOf(*o, "refused");
  } else if (o->contains("follow_out")) {
    FollowedLogs f;
    if (const JsonObject* c = objectOf(*o, "follow_out")) f.Out = decodeChunk(*c, maxLogLines);
    if (const JsonObject* c = objectOf(*o, "follow_err")) f.Err = decodeChunk(*c, maxLogLines);
    // Followed lines and the partial line are cut with terminalLine, as a local log line is.
    f.Out.Lines = capLines(std::move(f.Out.Lines));
    f.Err.Lines = capLines(std::move(f.Err.Lines));
    f.Out.Partial = std::string(terminalLine(f.Out.Partial));
    f.Err.Partial = std::string(terminalLine(f.Err.Partial));
    r.Follow = std::move(f);
  } else if (o->contains("lines")) {
    r.Logs = JobLogs{capLines(textsOf(*o, "lines", maxLogLines)), textOf(*o, "error")};
  } else {
    RefreshReply rr;
    rr.ID = r.ID;
    rr.Pass = decodePass(*o);
    // Without "order", Order stays empty, meaning the order has not changed.
    if (o->contains("order")) rr.Order = textsOf(*o, "order", maxJobs);
    r.Refresh = std::move(rr);
  }
  return r;
}

}  // namespace orvik::monitor::wire
