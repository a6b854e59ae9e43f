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
//
// What the page watch and a kept connection ask of this layer's open files
// (which reads were made, which index is mapped) is in vfs_files.h.

namespace orvik {

// The name to open a connection with (the vfs argument of sqlite3_open_v2).
// Registered with SQLite on the first call, never as the default.
const char* NoCreateVFSName();

}  // namespace orvik
