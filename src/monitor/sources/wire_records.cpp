// The records of the protocol one by one: a job, an event, a warning, a log
// cursor and a chunk of a followed log.

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "base/hex.h"
#include "base/text_cap.h"
#include "json/json.h"
#include "monitor/sources/wire_json.h"

namespace orvik::monitor::wire {

namespace {

// Recent event times a job carries; the stall rule reads a few.
constexpr std::size_t maxRecentTimes = 16;
// Bounds the tags taken from a peer's job; textsOf drops any beyond it.
constexpr std::size_t maxTags = 64;

// Each absent optional is left out, so decodeLive reads it back as nullopt; each metric becomes a
// {k, v, q} object inside the "m" array.
void appendLive(std::string& out, const JobLive& live) {
  ObjectWriter w(out);
  if (live.Percent) {
    // pctq travels only together with pct, as the percent's seq.
    w.number("pct", live.Percent->Value);
    w.integer("pctq", live.Percent->Seq);
  }
  if (live.Current) w.number("cur", *live.Current);
  if (live.Total) w.number("tot", *live.Total);
  if (!live.Metrics.empty()) {
    std::string& m = w.raw("m");
    m.push_back('[');
    for (std::size_t i = 0; i < live.Metrics.size(); ++i) {
      if (i > 0) m.push_back(',');
      ObjectWriter one(m);
      one.text("k", live.Metrics[i].first);
      one.number("v", live.Metrics[i].second.Value);
      one.integer("q", live.Metrics[i].second.Seq);
      one.close();
    }
    m.push_back(']');
  }
  if (live.Step) w.number("step", *live.Step);
  if (live.MetricAt) w.integer("mat", microsOf(*live.MetricAt));
  if (live.Rate) w.number("rate", *live.Rate);
  if (live.DoneAt) w.integer("done", microsOf(*live.DoneAt));
  w.close();
}

JobLive decodeLive(const JsonObject& o) {
  JobLive live;
  if (const auto pct = numberOf(o, "pct")) {
    // A percent whose seq is missing or not a whole number gets seq 0.
    live.Percent = LiveValue{*pct, integerOf(o, "pctq").value_or(0)};
  }
  live.Current = numberOf(o, "cur");
  live.Total = numberOf(o, "tot");
  if (const JsonArray* m = arrayOf(o, "m")) {
    for (const JsonValue& v : *m) {
      // The cap counts kept metrics; entries without a number or with an empty name are skipped
      // and do not use it up.
      if (live.Metrics.size() >= liveMetricCap) break;
      const JsonObject* one = v.AsObject();
      if (!one) continue;
      const auto value = numberOf(*one, "v");
      std::string name = textOf(*one, "k");
      if (!value || name.empty()) continue;
      live.Metrics.emplace_back(std::move(name),
                                LiveValue{*value, integerOf(*one, "q").value_or(0)});
    }
    // Kept sorted by name, as the reader and JobLive::metric expect.
    std::sort(live.Metrics.begin(), live.Metrics.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    // After the sort, names that repeat keep one entry each; std::sort is not stable, so which of
    // two same-named entries survives is unspecified.
    live.Metrics.erase(std::unique(live.Metrics.begin(), live.Metrics.end(),
                                   [](const auto& a, const auto& b) { return a.first == b.first; }),
                       live.Metrics.end());
  }
  live.Step = numberOf(o, "step");
  live.MetricAt = timeOf(o, "mat");
  live.Rate = numberOf(o, "rate");
  live.DoneAt = timeOf(o, "done");
  return live;
}

// An empty optional writes nothing, which integerOf on the decoding side reads back as nullopt.
void optionalInt(ObjectWriter& w, std::string_view key, const std::optional<std::int64_t>& v) {
  if (v) w.integer(key, *v);
}

// Two lowercase digits per byte, high half first: the byte 0xA5 becomes "a5".
std::string hexOf(std::string_view bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  for (const char c : bytes) {
    const auto b = static_cast<unsigned char>(c);
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

// Undoes hexOf for at most logCursorCheckBytes bytes; a trailing lone digit is ignored.
std::string bytesOfHex(std::string_view hex) {
  std::string out;
  for (std::size_t i = 0; i + 1 < hex.size() && out.size() < logCursorCheckBytes; i += 2) {
    const int hi = HexDigitValue(hex[i]);
    const int lo = HexDigitValue(hex[i + 1]);
    // One bad digit empties the whole result, never a half-decoded prefix: "a5g0" gives "".
    if (hi < 0 || lo < 0) return "";
    out.push_back(static_cast<char>(hi * 16 + lo));
  }
  return out;
}

}  // namespace

// Short keys, and texts that are empty are left out, so decodeJob's defaults restore them; id and
// st are always written.
void appendJob(std::string& out, const JobSummary& j) {
  ObjectWriter w(out);
  w.text("id", j.JobID).textIf("name", j.Name).textIf("cmd", j.Command).text("st", j.Status);
  optionalInt(w, "pid", j.Pid);
  optionalInt(w, "wpid", j.WorkerPid);
  optionalInt(w, "exit", j.ExitCode);
  w.textIf("ca", j.CreatedAt).textIf("ua", j.UpdatedAt).textIf("sa", j.StartedAt);
  w.textIf("ea", j.EndedAt).textIf("out", j.StdoutPath).textIf("err", j.StderrPath);
  w.textIf("evp", j.EventsPath);
  if (!j.Tags.empty()) w.texts("tags", j.Tags);
  if (j.EventCount != 0) w.integer("n", j.EventCount);
  // Only the unknown case is written, since decodeJob takes the mere presence of "nk" as unknown.
  if (!j.EventCountKnown) w.flag("nk", false);
  w.textIf("notes", j.Notes).textIf("run", j.RunJSON).textIf("rid", j.RemoteID);
  if (j.Shadow) w.flag("shadow", true);
  if (!j.RecentEventTimes.empty()) {
    // Recent event times go as a bare array of microsecond integers, not objects.
    std::string& t = w.raw("rt");
    t.push_back('[');
    for (std::size_t i = 0; i < j.RecentEventTimes.size(); ++i) {
      if (i > 0) t.push_back(',');
      t += std::to_string(microsOf(j.RecentEventTimes[i]));
    }
    t.push_back(']');
  }
  if (j.LogWrittenAt) w.integer("lw", microsOf(*j.LogWrittenAt));
  // The live values nest as an object written straight into this member's value.
  if (j.Live) appendLive(w.raw("live"), *j.Live);
  w.close();
}

JobSummary decodeJob(const JsonObject& o) {
  JobSummary j;
  j.JobID = textOf(o, "id");
  j.Name = textOf(o, "name");
  j.Command = textOf(o, "cmd");
  j.Status = textOf(o, "st");
  j.Pid = integerOf(o, "pid");
  j.WorkerPid = integerOf(o, "wpid");
  j.ExitCode = integerOf(o, "exit");
  j.CreatedAt = textOf(o, "ca");
  j.UpdatedAt = textOf(o, "ua");
  j.StartedAt = textOf(o, "sa");
  j.EndedAt = textOf(o, "ea");
  j.StdoutPath = textOf(o, "out");
  j.StderrPath = textOf(o, "err");
  j.EventsPath = textOf(o, "evp");
  j.Tags = textsOf(o, "tags", maxTags);
  // A negative or missing count reads as zero.
  j.EventCount = std::max<std::int64_t>(0, integerOf(o, "n").value_or(0));
  // Presence alone decides: "nk":true still marks the count as unknown.
  j.EventCountKnown = !o.contains("nk");
  j.Notes = textOf(o, "notes");
  // The run text is capped twice: as a text by textOf, then as a document by CapDocument.
  j.RunJSON = std::string(CapDocument(textOf(o, "run")));
  j.RemoteID = textOf(o, "rid");
  j.Shadow = flagOf(o, "shadow");
  if (const JsonArray* rt = arrayOf(o, "rt")) {
    for (const JsonValue& v : *rt) {
      if (j.RecentEventTimes.size() >= maxRecentTimes) break;
      // Each bare element is wrapped in a one-member object so timeOf's whole-number checks apply;
      // rejected elements are skipped and do not count toward maxRecentTimes.
      const JsonObject one{{"t", v}};
      if (const auto t = timeOf(one, "t")) j.RecentEventTimes.push_back(*t);
    }
  }
  j.LogWrittenAt = timeOf(o, "lw");
  if (const JsonObject* live = objectOf(o, "live")) {
    // Decoded once into a shared, immutable JobLive that the job holds through LiveRef.
    j.Live = LiveRef(std::make_shared<const JobLive>(decodeLive(*live)));
  }
  return j;
}

// The job id is not written; decodeEvent takes it from its caller, who knows which job the event
// list belongs to.
void appendEvent(std::string& out, const Event& ev) {
  ObjectWriter w(out);
  w.text("eid", ev.EventID).integer("q", ev.Seq).text("ty", ev.Type).textIf("lv", ev.Level);
  w.textIf("msg", ev.Message);
  // Data goes as its compact JSON text inside a string member, not as a nested object.
  if (!ev.Data.empty()) w.text("d", CompactJSON(ev.Data));
  w.textIf("src", ev.Source).textIf("at", ev.CreatedAt);
  w.close();
}

Event decodeEvent(const JsonObject& o, const std::string& jobID) {
  Event ev;
  ev.EventID = textOf(o, "eid");
  ev.JobID = jobID;
  ev.Seq = integerOf(o, "q").value_or(0);
  ev.Type = textOf(o, "ty");
  ev.Level = textOf(o, "lv");
  ev.Message = textOf(o, "msg");
  // The data travels as the text a job database holds, read as one is.
  const JsonValue* d = nullptr;
  // Looked up directly rather than through textOf, so the text gets the document cap instead of
  // the text cap.
  if (const auto it = o.find("d"); it != o.end()) d = &it->second;
  if (const std::string* text = d ? d->AsString() : nullptr) {
    // Only the first member of decodeData's result is kept; the data's texts are then capped one
    // by one.
    ev.Data = decodeData(CapDocument(*text)).first;
    CapDataTexts(ev.Data);
  }
  ev.Source = textOf(o, "src");
  ev.CreatedAt = textOf(o, "at");
  return ev;
}

void appendWarning(std::string& out, const Warning& w) {
  ObjectWriter o(out);
  // The source enum travels as its integer.
  o.integer("s", static_cast<std::int64_t>(w.source));
  o.textIf("job", w.JobID).textIf("at", w.Where).text("why", w.Reason);
  o.close();
}

std::optional<Warning> decodeWarning(const JsonObject& o) {
  const auto source = integerOf(o, "s");
  // A source outside 0..database drops the whole warning rather than keeping it with a made-up
  // source.
  if (!source || *source < 0 || *source > static_cast<std::int64_t>(WarningSource::database)) {
    return std::nullopt;
  }
  return Warning{static_cast<WarningSource>(*source), textOf(o, "job"), textOf(o, "at"),
                 textOf(o, "why")};
}

void appendCursor(std::string& out, const LogCursor& c) {
  ObjectWriter w(out);
  // Both flags are written only when true; flagOf reads an absent one as false.
  if (c.started) w.flag("started", true);
  if (c.present) w.flag("present", true);
  // dev and ino are opaque to the receiver; as texts they keep all 64 bits.
  w.text("dev", std::to_string(c.dev)).text("ino", std::to_string(c.ino));
  // before goes as hex, left out when empty.
  w.integer("off", c.offset).textIf("before", hexOf(c.before));
  w.close();
}

LogCursor decodeCursor(const JsonObject& o) {
  LogCursor c;
  c.started = flagOf(o, "started");
  c.present = flagOf(o, "present");
  // Accepts only 1 to 20 decimal digits; anything else, a sign or a space included, gives 0.
  const auto u64 = [&o](std::string_view key) -> std::uint64_t {
    const std::string s = textOf(o, key);
    if (s.empty() || s.size() > 20 || s.find_first_not_of("0123456789") != std::string::npos) {
      return 0;
    }
    return std::stoull(s);
  };
  c.dev = u64("dev");
  c.ino = u64("ino");
  // A negative or missing offset becomes 0.
  c.offset = std::max<std::int64_t>(0, integerOf(o, "off").value_or(0));
  // At most logCursorCheckBytes bytes come back; malformed hex gives an empty before.
  c.before = bytesOfHex(textOf(o, "before"));
  return c;
}

void appendChunk(std::string& out, const LogChunk& c) {
  ObjectWriter w(out);
  if (!c.Lines.empty()) w.texts("lines", c.Lines);
  w.textIf("partial", c.Partial);
  // A change of none is left out and reads back as 0 on decode.
  if (c.Change != LogChange::none) w.integer("change", static_cast<std::int64_t>(c.Change));
  w.textIf("error", c.Err);
  // The next cursor is always written, as a nested object.
  appendCursor(w.raw("next"), c.Next);
  w.close();
}

// lineCap comes from the caller, so the limit on lines can differ per reply.
LogChunk decodeChunk(const JsonObject& o, std::size_t lineCap) {
  LogChunk c;
  c.Lines = textsOf(o, "lines", lineCap);
  c.Partial = textOf(o, "partial");
  const auto change = integerOf(o, "change").value_or(0);
  // A change outside 0..removed leaves LogChunk's default in place.
  if (change >= 0 && change <= static_cast<std::int64_t>(LogChange::removed)) {
    c.Change = static_cast<LogChange>(change);
  }
  c.Err = textOf(o, "error");
  // A missing or non-object next leaves the default cursor.
  if (const JsonObject* next = objectOf(o, "next")) c.Next = decodeCursor(*next);
  return c;
}

}  // namespace orvik::monitor::wire
