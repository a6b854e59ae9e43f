#pragma once
// A SQLite file layer for readers that must leave a directory as they found
// it.
//
// SQLite's own layer creates a WAL database's "-wal" and "-shm" files on
// open when they are missing, even for a read-only connection, and deletes a
// stray "-wal" beside an empty database. This layer opens every file through
// the default one, but read-only and only if it is there, deletes nothing,
// and lets a connection map the "-shm" index only once it has seen the file
// exist. Either missing file then fails the read with SQLITE_CANTOPEN
// instead of being created.
//
// The "-shm" check runs while the connection already holds its shared lock
// on the database, so no writer can finish closing the database and remove
// the file between the check and the open (a writer removes it only after
// taking the exclusive lock).

#include <sqlite3.h>

#include <vector>

namespace orvik {

// The name to open a connection with (the vfs argument of sqlite3_open_v2).
// Registered with SQLite on the first call, never as the default.
const char* NoCreateVFSName();

// Reads SQLite made of a database file of this layer and of its "-wal" log,
// as it asked for them, noted while a ReadNotes is set on the database file.
struct NotedRead {
  bool log = false;  // of the "-wal" log rather than the database file
  sqlite3_int64 offset = 0;
  int amount = 0;
};
struct ReadNotes {
  std::vector<NotedRead> reads;
  bool lost = false;  // a read could not be noted (no memory)
};

// Sets where the reads of the database file f and of its log are noted, or
// stops noting with nullptr. False when f is not a file of this layer.
bool NoteReads(sqlite3_file* f, ReadNotes* notes);

// The open database file of db's main schema, and its log: the "-wal" log
// where the connection reads one, else its rollback journal; nullptr for a
// file that is not open.
sqlite3_file* DatabaseFileOf(sqlite3* db);
sqlite3_file* LogFileOf(sqlite3* db);

// Whether log is the "-wal" log of database file database, both of this
// layer, so that its reads are noted with the database's.
bool IsLogOf(sqlite3_file* log, sqlite3_file* database);

// The first region of the "-shm" index as the connection of database file f
// has it mapped, or nullptr when f is not of this layer or maps none.
const volatile void* MappedIndex(sqlite3_file* f);

// Whether the "-shm" index that the connection of database file f maps is
// still the file its name names (device and inode as first mapped) and at
// least as long as the part mapped. A process that touches a mapped page
// past the end of a file dies of SIGBUS, and SQLite reads the index header
// from the mapping at the start of every read transaction: ask before each
// one. What is left is the race of a file cut between this check and the
// next read of the mapping. True for a file that maps no index.
bool IndexStillMapped(sqlite3_file* f);

// Whether log, a "-wal" log of this layer, is still the file its name names.
// True for anything else (a rollback journal, no file).
bool LogStillNamed(sqlite3_file* log);

}  // namespace orvik
