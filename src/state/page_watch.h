#pragma once
// Whether a read made in an earlier transaction would still give the same
// result, told from the pages it read and the pages written since, without
// reading again.
//
// A read runs its statements over the pages of the file; run again over
// pages whose bytes are the same, it takes the same steps and gives the same
// result. In a WAL database every commit appends frames to the "-wal" log,
// each naming the page it rewrites (WalFramePageAt), and the "-shm" index's
// header names the last committed frame (mxFrame). So a read that noted the
// pages it read needs doing again only once a frame committed since names
// one of them. The layouts are in state/wal_format.h.
//
// Reading the log's frame headers is safe. The index header is read the way
// SQLite's own readers read it: both copies, the file layer's barrier
// between, equal and with a matching aCksum, else tried again. Unchanged
// runs inside a read transaction, after its first statement, so the
// connection holds a read mark (aReadMark) for the whole transaction. While
// a reader holds a read mark other than 0, no writer may restart the log
// (a restart needs every read mark exclusively), so frames up to mxFrame are
// only ever appended to, never written over, and a committed frame's header
// stays as read. A reader on read mark 0 reads no frame at all, and a writer
// may restart the log under it: frames it then writes carry a new aSalt,
// which no frame counted here may carry (see "changed" below). Frames past
// mxFrame (a transaction still being written) are never looked at.
//
// Page 1 is left out: its header (file size in pages, change counter,
// freelist) changes whenever a commit grows the file or frees a page, which
// says nothing about the rows a read read; what a read takes from page 1
// besides that header is the schema, whose cookie the caller compares
// (PRAGMA schema_version) before it trusts the answer, since every change of
// the schema changes the cookie.
//
// The answer is "changed" (Unchanged returns false) in each of these cases:
// - the connection maps no index (not a WAL database, an immutable
//   connection, a file of another layer), or the log is not open;
// - the index header does not read whole in four tries, or its iVersion,
//   isInit or szPage is not one SQLite writes;
// - the log is not the one counted last time: another aSalt or page size,
//   or mxFrame went back (a restart), or there was no last time;
// - more than 16 384 frames were committed since the last count, or a
//   frame header cannot be read, or carries another aSalt than the index
//   header's (written over after a restart, or garbage): the frames are
//   then not counted, and the next call counts from this transaction's
//   end when its snapshot is known to end at the log's end (see below);
// - memory ran out;
// - the last read was not kept (Noting::Keep not reached, too many reads
//   to note, notes lost, a log that is not the database's own);
// - a page the kept read read was written by a frame counted now, or by a
//   frame counted last time that lay past that transaction's snapshot.
//
// A commit between the moment Before looks and the check (inside the
// snapshot or past it) is counted now and again on the next call, unless
// the log ended at the same frame both times: only then is the snapshot
// known to end there.
#include <sqlite3.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "state/vfs_files.h"

namespace orvik {

class PageWatch {
 public:
  // Looks at the log's end before db's transaction begins. When the end is
  // the same after the transaction's first statement, the snapshot ends
  // there exactly and the next Unchanged need not count frames twice.
  void Before(sqlite3* db);

  // Whether no page that the last kept read read has been rewritten in the
  // snapshot of db's transaction. Call once in every transaction in which
  // the read would otherwise run again, after the transaction's first
  // statement and before Note. After false the kept pages are forgotten.
  bool Unchanged(sqlite3* db);

  // After Unchanged in this transaction: whether none of pages, read in an
  // earlier transaction and carried on since (Noting::Also), was written
  // between the snapshot of the transaction of the call before and this
  // transaction's. False where that cannot be told.
  bool Unwritten(const std::vector<std::uint32_t>& pages) const;

  // Notes the pages a read reads through db's connection while it lives;
  // Keep makes them the pages Unchanged asks about. The connection's page
  // cache is emptied first, so that every page the read needs is read
  // through the file layer: no statement of db may be stepping then.
  class Noting {
   public:
    Noting(PageWatch& watch, sqlite3* db);
    ~Noting();
    Noting(const Noting&) = delete;
    Noting& operator=(const Noting&) = delete;
    // Call in the same transaction, once the read has succeeded.
    void Keep();

    // Starts a part of the read whose pages are wanted on their own
    // (PagesSince). The page cache is emptied again, so that no page the
    // part needs is taken from it unseen: no statement of db may be
    // stepping (ReadOnlyDB::ResetStatements) and no BLOB handle open.
    std::size_t Mark();
    // The pages read since mark, sorted, page 1 left out; nullopt where they
    // cannot be told.
    std::optional<std::vector<std::uint32_t>> PagesSince(std::size_t mark) const;
    // Pages the read relies on without reading them in this transaction (a
    // part kept from an earlier one that Unwritten cleared): Keep watches
    // them with the pages read.
    void Also(const std::vector<std::uint32_t>& pages);

   private:
    // The pages of the reads noted in [from, to).
    std::optional<std::vector<std::uint32_t>> pagesOf(std::size_t from, std::size_t to) const;

    PageWatch& watch_;
    sqlite3* db_;
    sqlite3_file* file_ = nullptr;  // the database file noting its reads
  };

 private:
  friend class Noting;

  // The log as its index describes it now.
  struct LogState {
    std::uint32_t lastFrame = 0;  // the last committed frame
    std::array<unsigned char, 8> salt{};
    std::uint32_t pageSize = 0;
  };
  // Read from the index the connection maps; nullopt without one, or while
  // its header does not read whole.
  static std::optional<LogState> readLog(sqlite3* db);

  std::optional<LogState> before_;
  ReadNotes notes_;
  // The pages of the last kept read, sorted; valid with kept_.
  std::vector<std::uint32_t> pages_;
  bool kept_ = false;
  // The log up to the last frame counted, and the pages that frames past
  // the last snapshot's end wrote: those counted by the last Unchanged,
  // unless that snapshot was seen to end at its last frame. A read kept in
  // that transaction saw its snapshot only.
  bool logKnown_ = false;
  LogState log_;
  std::vector<std::uint32_t> lastWritten_;
  // The pages written between the snapshot of the transaction before the
  // last Unchanged and that one's, sorted; nullopt where not known.
  std::optional<std::vector<std::uint32_t>> since_;
  // Pages handed to Noting::Also in this read.
  std::vector<std::uint32_t> also_;
};

}  // namespace orvik
