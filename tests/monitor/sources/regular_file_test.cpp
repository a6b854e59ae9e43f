// Both readers of files the service names (the log tail and the event
// mirrors) open nothing but regular files: whatever else sits at the path is
// refused before any open, since opening a device or a FIFO can have effects
// of its own.

#include "monitor/sources/regular_file.h"

#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "fixtures/state_home.h"
#include "monitor/sources/log_tail.h"
#include "monitor/sources/mirrors.h"

namespace orvik::monitor {
namespace {

using orvik::testing::StateHome;
using orvik::testing::TempDir;

// Names of the entries of one directory that were opened since the watch
// began: inotify reports every open, whatever the file's type.
class OpenWatch {
 public:
  explicit OpenWatch(const std::string& dir) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    if (fd_ >= 0) ::inotify_add_watch(fd_, dir.c_str(), IN_OPEN);
  }
  ~OpenWatch() {
    if (fd_ >= 0) ::close(fd_);
  }
  OpenWatch(const OpenWatch&) = delete;
  OpenWatch& operator=(const OpenWatch&) = delete;

  bool ok() const { return fd_ >= 0; }

  std::vector<std::string> Opened() {
    std::vector<std::string> names;
    alignas(inotify_event) char buf[4096];
    for (;;) {
      const ssize_t n = ::read(fd_, buf, sizeof buf);
      if (n <= 0) return names;
      for (ssize_t at = 0; at < n;) {
        const auto* ev = reinterpret_cast<const inotify_event*>(buf + at);
        if (ev->len > 0) names.emplace_back(ev->name);
        at += static_cast<ssize_t>(sizeof(inotify_event) + ev->len);
      }
    }
  }

 private:
  int fd_;
};

bool makeSocket(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  if (fd < 0) return false;
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.size() >= sizeof addr.sun_path) return false;
  std::memcpy(addr.sun_path, path.c_str(), path.size());
  const bool ok = ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) == 0;
  ::close(fd);
  return ok;
}

struct SpecialCase {
  const char* name;
  std::function<bool(const std::string& path)> make;
};

TEST(RegularFile, ReadersNeverOpenAnythingButARegularFile) {
  const SpecialCase cases[] = {
      {"fifo", [](const std::string& p) { return ::mkfifo(p.c_str(), 0644) == 0; }},
      {"socket", makeSocket},
      {"device", [](const std::string& p) { return ::symlink("/dev/null", p.c_str()) == 0; }},
      {"pseudo-terminal master",
       [](const std::string& p) { return ::symlink("/dev/ptmx", p.c_str()) == 0; }},
  };
  for (const SpecialCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const std::string path = dir.Join("out.jsonl");
    ASSERT_TRUE(c.make(path));
    OpenWatch watch(dir.path());
    ASSERT_TRUE(watch.ok());

    const RegularFile file(path);
    EXPECT_FALSE(file.ok());
    EXPECT_FALSE(file.missing());
    EXPECT_EQ(file.reason(), "not a regular file");

    const LogTail tail = ReadLogTail(path, 65536, 200);
    EXPECT_TRUE(tail.Lines.empty());
    ASSERT_TRUE(tail.Err.has_value());
    EXPECT_EQ(tail.Err->message(), "not a regular file");

    std::int64_t malformed = 0;
    EXPECT_TRUE(readJSONLTail(path, 0, malformed).empty());
    EXPECT_EQ(malformed, 0);

    EXPECT_TRUE(watch.Opened().empty());
  }
}

TEST(RegularFile, OpensARegularFileAndTellsWhyOthersFail) {
  TempDir dir;
  StateHome home(dir.path());
  ASSERT_TRUE(home.WriteFile("out.log", "a\nb\n").ok());
  ASSERT_EQ(::symlink(dir.Join("out.log").c_str(), dir.Join("link.log").c_str()), 0);
  OpenWatch watch(dir.path());
  ASSERT_TRUE(watch.ok());
  for (const char* name : {"out.log", "link.log"}) {
    const RegularFile file(dir.Join(name));
    EXPECT_TRUE(file.ok()) << name;
    EXPECT_EQ(file.size(), 4) << name;
  }
  // The probe does see opens (repeated ones are merged into one report).
  EXPECT_EQ(watch.Opened(), (std::vector<std::string>{"out.log"}));

  const RegularFile missing(dir.Join("none"));
  EXPECT_TRUE(missing.missing());
  const RegularFile empty("");
  EXPECT_TRUE(empty.missing());
  ASSERT_EQ(::mkdir(dir.Join("d").c_str(), 0755), 0);
  const RegularFile directory(dir.Join("d"));
  EXPECT_FALSE(directory.ok());
  EXPECT_EQ(directory.reason(), "Is a directory");
}

}  // namespace
}  // namespace orvik::monitor
