// The event mirror files: one JSON object per line, appended by the job
// service. They are read only when the job database cannot be, and only
// their tail, so a long history costs nothing.

#include "monitor/sources/mirrors.h"

#include <algorithm>
#include <filesystem>
#include <system_error>
#include <utility>

#include "base/text_cap.h"
#include "config/paths.h"
#include "json/json.h"
#include "monitor/series/series_store.h"
#include "monitor/sources/line_reader.h"
#include "monitor/sources/regular_file.h"

namespace orvik::monitor {

namespace {

constexpr std::string_view mirrorSuffix = ".jsonl";

// One mirror line with its JSON types checked, before the checks of the
// event rules (type present, seq positive).
struct jsonlEvent {
  std::string EventID;
  std::string JobID;
  std::int64_t Seq = 0;
  std::string Type;
  std::string Level;
  std::optional<std::string> Message;
  JsonObject Data;
  std::string Source;
  std::string CreatedAt;
};

// A null leaves the field at its zero value, like a missing key; any other
// kind than text is a malformed line.
bool takeText(const JsonFields& fields, std::string_view key, std::string& out) {
  auto it = fields.find(key);
  if (it == fields.end() || it->second.Value.IsNull()) return true;
  const std::string* s = it->second.Value.AsString();
  if (s == nullptr) return false;
  out = *s;
  return true;
}

std::optional<jsonlEvent> decodeJSONLEvent(std::string_view line) {
  // A metric that went NaN or infinite is still an event: the words some
  // writers emit for it are read as those numbers.
  auto decoded = DecodeJSONFields(line, NonFiniteWords::numbers);
  if (!decoded) return std::nullopt;
  const JsonFields& fields = *decoded;
  jsonlEvent ev;
  if (!takeText(fields, "event_id", ev.EventID) || !takeText(fields, "job_id", ev.JobID) ||
      !takeText(fields, "type", ev.Type) || !takeText(fields, "level", ev.Level) ||
      !takeText(fields, "source", ev.Source) || !takeText(fields, "created_at", ev.CreatedAt)) {
    return std::nullopt;
  }
  if (auto it = fields.find("seq"); it != fields.end() && !it->second.Value.IsNull()) {
    // Sequence numbers are integers: 3.0, 1e3 and numbers past 64 bits are
    // not.
    if (!it->second.IsInteger) return std::nullopt;
    ev.Seq = it->second.Integer;
  }
  if (auto it = fields.find("message"); it != fields.end() && !it->second.Value.IsNull()) {
    const std::string* s = it->second.Value.AsString();
    if (s == nullptr) return std::nullopt;
    ev.Message = *s;
  }
  if (auto it = fields.find("data"); it != fields.end() && !it->second.Value.IsNull()) {
    const JsonObject* obj = it->second.Value.AsObject();
    if (obj == nullptr) return std::nullopt;
    ev.Data = *obj;
  }
  return ev;
}

// A job id names its mirror file inside the events directory; an id that
// could name anything else (a path separator, a NUL that would end the path
// early, or a directory entry of its own) has no mirror.
bool namesAMirror(std::string_view id) {
  return id != "." && id != ".." && id.find('/') == std::string_view::npos &&
         id.find('\0') == std::string_view::npos;
}

}  // namespace

std::optional<Event> parseJSONL(std::string_view line) {
  auto decoded = decodeJSONLEvent(line);
  if (!decoded || decoded->Type.empty() || decoded->Seq <= 0) return std::nullopt;
  // A line may be megabytes long; what is kept of its texts is capped as
  // for the database's.
  Event e;
  e.EventID = CapText(decoded->EventID);
  e.JobID = CapText(decoded->JobID);
  e.Seq = decoded->Seq;
  e.Type = CapText(decoded->Type);
  e.Level = CapText(decoded->Level);
  e.Message = CapText(decoded->Message.value_or(""));
  e.Data = std::move(decoded->Data);
  CapDataTexts(e.Data);
  e.Source = CapText(decoded->Source);
  e.CreatedAt = CapText(decoded->CreatedAt);
  return e;
}

std::vector<Event> readJSONLTail(const std::string& path, std::int64_t lastSeq,
                                 std::int64_t& malformed, const std::string& databasePath) {
  std::vector<Event> out;
  const RegularFile file(path, databasePath);
  if (!file.ok()) return out;

  const std::int64_t start = std::max<std::int64_t>(0, file.size() - jsonlTailBytes);
  LineReader reader(file.fd(), start, jsonlInitialLineBuffer, jsonlMaxLineBuffer);
  // Starting mid-file, the first line is most likely the cut-off end of an
  // older line: it only counts when it stands on its own as an event.
  bool firstLinePending = start > 0;
  std::string_view line;
  while (reader.Next(line)) {
    while (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.empty()) continue;
    if (firstLinePending) {
      firstLinePending = false;
      auto first = decodeJSONLEvent(line);
      if (!first || first->EventID.empty()) continue;
    }
    auto event = parseJSONL(line);
    if (!event) {
      if (malformed < maxMalformedWarnings) ++malformed;
      continue;
    }
    if (event->Seq > lastSeq) out.push_back(std::move(*event));
  }
  return out;
}

std::vector<JobSummary> discoverJobs(const Config& cfg) {
  namespace fs = std::filesystem;
  std::vector<JobSummary> jobs;
  std::error_code ec;
  fs::directory_iterator it(cfg.EventsDir, ec);
  if (ec) return {};
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return {};
    const std::string name = it->path().filename().string();
    if (name.size() < mirrorSuffix.size() || !name.ends_with(mirrorSuffix)) continue;
    // Like a listing's entry type: a symbolic link is not a directory.
    std::error_code typeErr;
    if (it->symlink_status(typeErr).type() == fs::file_type::directory) continue;
    JobSummary job;
    job.JobID = name.substr(0, name.size() - mirrorSuffix.size());
    job.Name = job.JobID;
    job.Status = "unknown";
    jobs.push_back(std::move(job));
  }
  if (ec) return {};
  std::sort(jobs.begin(), jobs.end(),
            [](const JobSummary& a, const JobSummary& b) { return a.JobID < b.JobID; });
  return jobs;
}

void loadEventsJSONL(const Config& cfg, const RefreshRequest& req, RefreshResult& res) {
  SeriesStore store = NewSeriesStore();
  std::int64_t malformed = 0;
  for (const std::string& id : req.Targets) {
    if (!namesAMirror(id)) continue;
    const std::string path = JoinPath(cfg.EventsDir, id + std::string(mirrorSuffix));
    auto seqIt = req.LastSeq.find(id);
    const std::int64_t lastSeq = seqIt == req.LastSeq.end() ? 0 : seqIt->second;
    std::vector<Event> events = readJSONLTail(path, lastSeq, malformed, cfg.DBPath);
    if (!events.empty()) store.Ingest(id, std::move(events), cfg.SeriesCap, cfg.EventLimit);
  }
  mergeStoreIntoResult(std::move(store), req, res);
  res.Malformed = malformed;
}

}  // namespace orvik::monitor
