/*
 * Writes the demo state home: the jobs database with its events, each job's events mirror and log
 * files, and the remote shadow database. Open prepares the directory, clearing what an earlier run
 * left, and opens jobs.sqlite in WAL mode. SaveJob, AppendEvents and AppendFile then update the
 * home as the scenario runs, and SaveRemote replaces remote.sqlite whole. AppendEvents numbers
 * events from the job's lastSeq and writes the database rows and the JSON-lines mirror in the same
 * order.
 */
#include "state_writer.h"

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>
#include <SQLiteCpp/Transaction.h>
#include <fmt/format.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <system_error>

#include "demo/embedded_schema.h"

namespace orvik::demo {

namespace fs = std::filesystem;

namespace {

// The entries a demo run writes, removed again when a new run starts.
constexpr const char* kOwnedEntries[] = {"jobs.sqlite",
                                         "jobs.sqlite-wal",
                                         "jobs.sqlite-shm",
                                         "jobs.sqlite-journal",
                                         "remote.sqlite",
                                         ".remote.sqlite.new",
                                         ".remote.sqlite.new-journal",
                                         "events",
                                         "logs"};

// A directory counts as a demo home only when it holds the marker; otherwise it must be empty and
// the marker is written first, so the next run recognises it. Every owned entry is then removed,
// present or not, and events and logs are recreated empty; other files in a marked home are left
// as they are.
Status prepareHome(const fs::path& home) {
  std::error_code ec;
  fs::create_directories(home, ec);
  if (ec) return Error("create " + home.string() + ": " + ec.message());
  const bool marked = fs::exists(home / kDemoMarker, ec);
  if (!marked) {
    // A failed emptiness check, with ec set, is refused too.
    if (!fs::is_empty(home, ec) || ec) {
      return Error("refusing to write into " + home.string() +
                   ": it is not empty and was not written by the demo service");
    }
    std::ofstream marker(home / kDemoMarker);
    marker << "written by orvik-demo-service; removed and rewritten on every run\n";
    if (!marker) return Error("write marker in " + home.string());
  }
  for (const char* entry : kOwnedEntries) {
    fs::remove_all(home / entry, ec);
    if (ec) return Error("remove " + (home / entry).string() + ": " + ec.message());
  }
  for (const char* dir : {"events", "logs"}) {
    fs::create_directories(home / dir, ec);
    if (ec) return Error("create " + (home / dir).string() + ": " + ec.message());
  }
  return Status();
}

// An empty string binds SQL NULL, so an empty value is never stored as ''.
void bindOptionalText(SQLite::Statement& st, int index, const std::string& v) {
  if (v.empty()) {
    st.bind(index);
  } else {
    st.bind(index, v);
  }
}

void bindOptionalInt(SQLite::Statement& st, int index, const std::optional<std::int64_t>& v) {
  if (v) {
    st.bind(index, static_cast<int64_t>(*v));
  } else {
    st.bind(index);
  }
}

// Holds the same fields as the events row, with an empty message as null; dataJSON is inserted
// raw, so it must already be JSON.
std::string mirrorLine(const DemoJob& job, const std::string& eventID, std::int64_t seq,
                       const DemoEvent& e) {
  return JsonWriter()
             .Str("event_id", eventID)
             .Str("job_id", job.id)
             .Int("seq", seq)
             .Str("type", e.type)
             .Str("level", e.level)
             .Raw("message", e.message.empty() ? "null" : JsonString(e.message))
             .Raw("data", e.dataJSON)
             .Str("source", e.source)
             .Str("created_at", Timestamp(e.at))
             .Text() +
         "\n";
}

}  // namespace

StateWriter::StateWriter(std::string home, std::unique_ptr<SQLite::Database> db)
    : home_(std::move(home)), db_(std::move(db)) {}

StateWriter::~StateWriter() = default;

Result<std::unique_ptr<StateWriter>> StateWriter::Open(const std::string& home) {
  // The home is cleared first, so the stale database and its WAL and shared-memory files are gone
  // before jobs.sqlite is created anew; SQLiteCpp errors are thrown and come back as an Error
  // naming the file.
  Status prepared = prepareHome(home);
  if (!prepared) return prepared.error();
  const std::string path = (fs::path(home) / "jobs.sqlite").string();
  try {
    auto db =
        std::make_unique<SQLite::Database>(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    // WAL lets readers such as the monitor keep reading while the service writes.
    db->exec("PRAGMA journal_mode = WAL");
    db->exec("PRAGMA synchronous = NORMAL");
    // Waits up to 5000 ms for a lock held by a reader before failing.
    db->setBusyTimeout(5000);
    db->exec(kJobsSchema);
    return std::unique_ptr<StateWriter>(new StateWriter(home, std::move(db)));
  } catch (const std::exception& e) {
    return Error(path + ": " + e.what());
  }
}

Status StateWriter::SaveJob(const DemoJob& job) {
  try {
    // INSERT OR REPLACE replaces any row that conflicts on a unique key, so the same call stores a
    // new job and each later change of it.
    SQLite::Statement st(*db_, std::string("INSERT OR REPLACE INTO jobs ") + kJobRow);
    st.bind(":job_id", job.id);
    st.bind(":name", job.name);
    st.bind(":command", job.command);
    st.bind(":status", job.status);
    bindOptionalInt(st, st.getIndex(":pid"), job.pid);
    bindOptionalInt(st, st.getIndex(":worker_pid"), job.workerPid);
    bindOptionalText(st, st.getIndex(":stop_requested_at"), job.stopRequestedAt);
    st.bind(":created_at", job.createdAt);
    st.bind(":updated_at", job.updatedAt);
    bindOptionalInt(st, st.getIndex(":exit_code"), job.exitCode);
    bindOptionalText(st, st.getIndex(":started_at"), job.startedAt);
    bindOptionalText(st, st.getIndex(":ended_at"), job.endedAt);
    // Tags are always stored as a JSON array, never NULL.
    st.bind(":tags_json", JsonStringArray(job.tags));
    bindOptionalText(st, st.getIndex(":notes"), job.notes);
    bindOptionalText(st, st.getIndex(":run_json"), job.runJSON);
    st.bind(":stdout_path", job.stdoutPath);
    st.bind(":stderr_path", job.stderrPath);
    st.bind(":events_path", job.eventsPath);
    st.exec();
    return Status();
  } catch (const std::exception& e) {
    return Error("save job " + job.id + ": " + e.what());
  }
}

// Numbers the events from lastSeq + 1 in one transaction; the event id is the job id plus the seq
// in six digits, so seq 7 gives "<job id>-000007". lastSeq moves only after the commit, so a
// failed insert leaves the numbering unchanged, and the mirror is written only for committed rows.
Status StateWriter::AppendEvents(DemoJob& job, const std::vector<DemoEvent>& events) {
  if (events.empty()) return Status();
  std::string mirror;
  std::int64_t seq = job.lastSeq;
  try {
    SQLite::Transaction tx(*db_);
    SQLite::Statement st(*db_,
                         "INSERT INTO events (event_id, job_id, seq, type, level, message, "
                         "data_json, source, created_at) VALUES (?,?,?,?,?,?,?,?,?)");
    for (const DemoEvent& e : events) {
      ++seq;
      const std::string eventID = fmt::format("{}-{:06}", job.id, seq);
      st.bind(1, eventID);
      st.bind(2, job.id);
      st.bind(3, static_cast<int64_t>(seq));
      st.bind(4, e.type);
      st.bind(5, e.level);
      bindOptionalText(st, 6, e.message);
      st.bind(7, e.dataJSON);
      st.bind(8, e.source);
      st.bind(9, Timestamp(e.at));
      st.exec();
      // reset lets the statement run again, and clearing the bindings starts each row from NULLs.
      st.reset();
      st.clearBindings();
      mirror += mirrorLine(job, eventID, seq, e);
    }
    tx.commit();
  } catch (const std::exception& e) {
    return Error("append events of " + job.id + ": " + e.what());
  }
  job.lastSeq = seq;
  return AppendFile(job.eventsPath, mirror);
}

// Append mode creates a missing file, so an empty text still leaves the file in place; a failure
// to open or write shows in the stream state checked after close.
Status StateWriter::AppendFile(const std::string& relative, std::string_view text) {
  const fs::path path = fs::path(home_) / relative;
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  out.close();
  if (!out) return Error("append to " + path.string());
  return Status();
}

Status StateWriter::SetWritten(const std::string& relative, Millis at) {
  const fs::path path = fs::path(home_) / relative;
  // Splits milliseconds into seconds and nanoseconds: 1234567 gives 1234 s and 567000000 ns.
  const timespec when{static_cast<time_t>(at / 1000), static_cast<long>(at % 1000) * 1000000};
  const timespec times[2] = {when, when};
  // Sets access and modification times to the same instant.
  if (utimensat(AT_FDCWD, path.c_str(), times, 0) != 0) return Error("date " + path.string());
  return Status();
}

Status StateWriter::SaveRemote(const std::vector<DemoRemote>& remotes,
                               const std::vector<DemoShadow>& shadows) {
  // Written aside and renamed into place, so a reader never meets a
  // database without its tables.
  const fs::path final = fs::path(home_) / "remote.sqlite";
  const fs::path staging = fs::path(home_) / ".remote.sqlite.new";
  std::error_code ec;
  // A staging file left by an earlier failed call is removed so its rows cannot reach the new
  // database; a failure to remove is ignored.
  fs::remove(staging, ec);
  try {
    SQLite::Database db(staging.string(), SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
    db.exec(kRemoteSchema);
    SQLite::Transaction tx(db);
    SQLite::Statement remote(
        db, "INSERT OR REPLACE INTO remotes (remote_id, state_epoch) VALUES (?,?)");
    for (const DemoRemote& r : remotes) {
      remote.bind(1, r.id);
      remote.bind(2, static_cast<int64_t>(r.stateEpoch));
      remote.exec();
      remote.reset();
    }
    SQLite::Statement shadow(db,
                             "INSERT OR REPLACE INTO remote_shadows (remote_id, remote_job_id, "
                             "status, payload_json, created_at, updated_at, state_epoch, "
                             "suppressed_at, superseded_at) VALUES (?,?,?,?,?,?,?,?,?)");
    for (const DemoShadow& s : shadows) {
      shadow.bind(1, s.remoteID);
      shadow.bind(2, s.remoteJobID);
      shadow.bind(3, s.status);
      bindOptionalText(shadow, 4, s.payloadJSON);
      shadow.bind(5, s.createdAt);
      shadow.bind(6, s.updatedAt);
      shadow.bind(7, static_cast<int64_t>(s.stateEpoch));
      bindOptionalText(shadow, 8, s.suppressedAt);
      bindOptionalText(shadow, 9, s.supersededAt);
      shadow.exec();
      shadow.reset();
      shadow.clearBindings();
    }
    tx.commit();
  } catch (const std::exception& e) {
    return Error(staging.string() + ": " + e.what());
  }
  // Replaces remote.sqlite in one rename, so a reader sees either the old database or the complete
  // new one.
  fs::rename(staging, final, ec);
  if (ec) return Error("rename " + staging.string() + ": " + ec.message());
  return Status();
}

}  // namespace orvik::demo
