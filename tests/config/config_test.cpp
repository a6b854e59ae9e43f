/*
 * Tests how the state home is chosen from ORVIK_HOME, KESSET_HOME and HOME, the paths and limits
 * DefaultConfig gives, and the path helpers resolvePath and CleanPath. fakeEnv stands in for the
 * process environment and the working directory, so each case sees only its own variables and
 * directory. CanonicalHome is driven through a table of successes and error messages, and a
 * separate test checks that a wrapped error keeps its cause.
 */
#include "config/config.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "config/paths.h"

namespace orvik {
namespace {

// get answers from a copy of vars, and std::nullopt means unset. An empty cwd makes the
// working-directory lookup fail, imitating a lost working directory.
Environment fakeEnv(std::map<std::string, std::string> vars, std::string cwd = "/tmp") {
  Environment env;
  env.get = [vars](const std::string& name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
  env.cwd = [cwd]() -> Result<std::string> {
    if (cwd.empty()) return Error("getwd: no such file or directory");
    return cwd;
  };
  return env;
}

struct HomeCase {
  std::string name;
  std::map<std::string, std::string> vars;
  std::string cwd;
  // When ok is false, want holds the expected error message instead of a home.
  std::string want;  // the home, or the error message
  bool ok;
};

class CanonicalHomeTest : public ::testing::TestWithParam<HomeCase> {};

TEST_P(CanonicalHomeTest, Resolves) {
  const HomeCase& c = GetParam();
  // The same expression gives either the value or the message, so one comparison covers both kinds
  // of case.
  auto got = CanonicalHome(fakeEnv(c.vars, c.cwd));
  ASSERT_EQ(got.ok(), c.ok) << (got.ok() ? *got : got.error().message());
  EXPECT_EQ(got.ok() ? *got : got.error().message(), c.want);
}

// Rules shown here. Empty variables count as unset. A relative home is joined to the working
// directory and cleaned. When both variables are set they must clean to one path, so "b" in /a and
// "/a/./b" both give /a/b. With neither set, HOME plus /.orvik is used. A failed working-directory
// lookup is wrapped as "resolve NAME: ...". An absolute ORVIK_HOME needs no working directory, so
// SecondOfBothFails names KESSET_HOME.
INSTANTIATE_TEST_SUITE_P(
    Homes, CanonicalHomeTest,
    ::testing::Values(
        HomeCase{"DefaultFromHome", {{"HOME", "/home/u"}}, "/tmp", "/home/u/.orvik", true},
        HomeCase{"DefaultHomeCleaned", {{"HOME", "/home//u/"}}, "/tmp", "/home/u/.orvik", true},
        HomeCase{
            "RelativeWithTrailingSlash", {{"ORVIK_HOME", "state/"}}, "/tmp", "/tmp/state", true},
        HomeCase{"DottedRelative", {{"ORVIK_HOME", "./a/../b/./c"}}, "/w", "/w/b/c", true},
        HomeCase{"DotDotPastRoot", {{"ORVIK_HOME", "/../../x"}}, "/w", "/x", true},
        HomeCase{"OnlyKesset", {{"KESSET_HOME", "/k//s/"}}, "/tmp", "/k/s", true},
        HomeCase{
            "EmptyCountsAsUnset", {{"ORVIK_HOME", ""}, {"KESSET_HOME", "/k"}}, "/tmp", "/k", true},
        HomeCase{"BothSameWrittenDifferently",
                 {{"ORVIK_HOME", "/a/b"}, {"KESSET_HOME", "/a/b/"}},
                 "/tmp",
                 "/a/b",
                 true},
        HomeCase{"BothSameRelativeAndAbsolute",
                 {{"ORVIK_HOME", "b"}, {"KESSET_HOME", "/a/./b"}},
                 "/a",
                 "/a/b",
                 true},
        HomeCase{"BothDifferent",
                 {{"ORVIK_HOME", "/a/b"}, {"KESSET_HOME", "/a/c"}},
                 "/tmp",
                 "ORVIK_HOME and KESSET_HOME refer to different state directories",
                 false},
        HomeCase{"NoHome", {}, "/tmp", "resolve user home: $HOME is not defined", false},
        HomeCase{
            "EmptyHome", {{"HOME", ""}}, "/tmp", "resolve user home: $HOME is not defined", false},
        HomeCase{"RelativeWithoutWorkingDir",
                 {{"ORVIK_HOME", "rel"}},
                 "",
                 "resolve ORVIK_HOME: getwd: no such file or directory",
                 false},
        HomeCase{"KessetRelativeWithoutWorkingDir",
                 {{"KESSET_HOME", "rel"}},
                 "",
                 "resolve KESSET_HOME: getwd: no such file or directory",
                 false},
        HomeCase{"SecondOfBothFails",
                 {{"ORVIK_HOME", "/abs"}, {"KESSET_HOME", "rel"}},
                 "",
                 "resolve KESSET_HOME: getwd: no such file or directory",
                 false}),
    [](const ::testing::TestParamInfo<HomeCase>& info) { return info.param.name; });

TEST(CanonicalHome, WrappedErrorKeepsItsCause) {
  auto got = CanonicalHome(fakeEnv({{"ORVIK_HOME", "rel"}}, ""));
  ASSERT_FALSE(got.ok());
  // The wrapper's message adds "resolve ORVIK_HOME: ", while the cause keeps the inner message
  // unchanged.
  ASSERT_NE(got.error().cause(), nullptr);
  EXPECT_EQ(got.error().cause()->message(), "getwd: no such file or directory");
}

TEST(DefaultConfig, PathsAndDefaults) {
  // Each file path is a fixed name joined to Home; the numbers are the built-in limits and
  // intervals.
  Config c = DefaultConfig("/h");
  EXPECT_EQ(c.Home, "/h");
  EXPECT_EQ(c.DBPath, "/h/jobs.sqlite");
  EXPECT_EQ(c.EventsDir, "/h/events");
  EXPECT_EQ(c.LogsDir, "/h/logs");
  EXPECT_EQ(c.RemoteDBPath, "/h/remote.sqlite");
  EXPECT_EQ(c.JobLimit, 100);
  EXPECT_EQ(c.EventLimit, 2000);
  EXPECT_EQ(c.EventBatchLimit, 5000);
  EXPECT_EQ(c.SeriesCap, 20000);
  EXPECT_EQ(c.LogTailBytes, 65536);
  EXPECT_EQ(c.LogTailLines, 200);
  EXPECT_EQ(c.QueryTimeout, std::chrono::milliseconds(800));
  EXPECT_EQ(c.RefreshRunning, std::chrono::milliseconds(250));
  EXPECT_EQ(c.RefreshIdle, std::chrono::seconds(1));
  EXPECT_EQ(c.DBBusyTimeoutMS, 1000);
  EXPECT_EQ(c.MinWidth, 50);
  EXPECT_EQ(c.MinHeight, 14);
  EXPECT_EQ(c.MaxOverlays, 8);
  EXPECT_EQ(c.GapFactor, 8.0);
  EXPECT_EQ(c.DownsampleThreshold, 2.0);
}

// An empty path stays empty. An absolute path comes back exactly as given, but a relative one is
// joined to Home and cleaned: "/h/s" with "../x" gives "/h/x".
TEST(ResolvePath, Table) {
  struct Case {
    std::string home, path, want;
  } cases[] = {
      {"/h", "", ""},
      {"/h", "/var/log/x.out", "/var/log/x.out"},
      {"/h", "/var//log/../x.out", "/var//log/../x.out"},  // absolute paths are not cleaned
      {"/h", "logs/x.out", "/h/logs/x.out"},
      {"/h/s", "../x", "/h/x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(resolvePath(DefaultConfig(c.home), c.path), c.want) << c.path;
  }
}

// Purely lexical cleaning. "" becomes ".", repeated slashes collapse, "." parts drop, and ".."
// removes the part before it. ".." above the root of an absolute path stays "/", while a relative
// path keeps its unmatched "..": "a/b/../../.." gives "..".
TEST(CleanPath, Table) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"", "."},         {"/", "/"},   {"a//b/", "a/b"},       {"./a/./b", "a/b"},
      {"a/../..", ".."}, {"/..", "/"}, {"../../a", "../../a"}, {"a/b/../../..", ".."},
  };
  for (const auto& c : cases) EXPECT_EQ(CleanPath(c.in), c.want) << c.in;
}

}  // namespace
}  // namespace orvik
