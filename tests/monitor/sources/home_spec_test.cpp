// What `--home` takes, and the ssh command line it becomes.

#include "monitor/sources/home_spec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvik::monitor {
namespace {

// One parse case: the expected ok, and for good arguments the Remote flag, Path, Destination and
// Name. The `name` field becomes the test's suffix.
struct SpecCase {
  const char* name;
  std::string arg;
  bool ok;
  bool remote;
  std::string path;
  std::string destination;
  std::string shortName;
};

class HomeSpecParse : public ::testing::TestWithParam<SpecCase> {};

// "/work" is the base that relative paths resolve against.
TEST_P(HomeSpecParse, TellsLocalFromRemoteAndRefusesOptionLookalikes) {
  const SpecCase& c = GetParam();
  auto h = ParseHomeSpec(c.arg, "/work");
  ASSERT_EQ(h.ok(), c.ok) << (h.ok() ? "" : h.error().message());
  // Failing rows leave the other fields empty because they are never checked.
  if (!c.ok) return;
  EXPECT_EQ(h->Remote, c.remote);
  EXPECT_EQ(h->Path, c.path);
  EXPECT_EQ(h->Destination, c.destination);
  EXPECT_EQ(h->Name, c.shortName);
}

// "/data/run1/" drops its trailing slash and is named "run1". A colon after a slash stays a local
// path, and the colon becomes '_' in the name. The name is the host without its user. "gpu1:"
// leaves Path empty. A host or user starting with '-', an empty user, a space, ';', a newline or
// an empty argument is refused.
INSTANTIATE_TEST_SUITE_P(
    Args, HomeSpecParse,
    ::testing::Values(SpecCase{"Absolute", "/data/run1/", true, false, "/data/run1", "", "run1"},
                      SpecCase{"Relative", "homes/a", true, false, "/work/homes/a", "", "a"},
                      SpecCase{"ColonAfterSlash", "./a:b", true, false, "/work/a:b", "", "a_b"},
                      SpecCase{"Host", "gpu1:/srv/orvik", true, true, "/srv/orvik", "gpu1", "gpu1"},
                      SpecCase{"UserHost", "me@gpu-2.lab:/p q", true, true, "/p q", "me@gpu-2.lab",
                               "gpu-2.lab"},
                      SpecCase{"HostDefaultHome", "gpu1:", true, true, "", "gpu1", "gpu1"},
                      SpecCase{"HostLikeAnOption", "-oProxyCommand=x:/p", false, false, "", "", ""},
                      SpecCase{"UserLikeAnOption", "-l@gpu1:/p", false, false, "", "", ""},
                      SpecCase{"EmptyUser", "@gpu1:/p", false, false, "", "", ""},
                      SpecCase{"HostWithSpace", "gpu 1:/p", false, false, "", "", ""},
                      SpecCase{"HostWithShell", "gpu1;rm:/p", false, false, "", "", ""},
                      SpecCase{"PathWithNewline", "gpu1:/p\nq", false, false, "", "", ""},
                      SpecCase{"Empty", "", false, false, "", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A repeated name gets "-2". That makes the second "gpu1" into "gpu1-2", which then clashes with
// the third entry, so the third becomes "gpu1-2-2"; earlier names are never changed.
TEST(HomeSpec, NamesAreMadeDistinctInOrder) {
  std::vector<HomeSpec> homes(3);
  homes[0].Name = "gpu1";
  homes[1].Name = "gpu1";
  homes[2].Name = "gpu1-2";
  NameHomes(homes);
  EXPECT_EQ(homes[0].Name, "gpu1");
  EXPECT_EQ(homes[1].Name, "gpu1-2");
  EXPECT_EQ(homes[2].Name, "gpu1-2-2");
}

// "--" comes before the destination, so it cannot be read as an option. The remote command is a
// single quoted string: each embedded quote becomes '\'' and $(here) stays inside quotes, so the
// remote shell does not expand it.
TEST(HomeSpec, SshGetsAnArgvWithTheRemoteCommandQuotedForItsShell) {
  auto h = ParseHomeSpec("me@gpu1:/it's $(here)", "/");
  ASSERT_TRUE(h.ok());
  const std::vector<std::string> argv = SshArgv(*h, "ssh", "/opt/orvik bin/orvik");
  const std::vector<std::string> want = {
      "ssh",
      "-T",
      "-o",
      "BatchMode=yes",
      "-o",
      "ConnectTimeout=10",
      "-o",
      "ServerAliveInterval=10",
      "-o",
      "ServerAliveCountMax=3",
      "--",
      "me@gpu1",
      R"('/opt/orvik bin/orvik' serve-home -- '/it'\''s $(here)')"};
  // ShellQuote turns the empty string into '', so an empty word still reaches the shell as one
  // argument.
  EXPECT_EQ(argv, want);
  // What a POSIX shell makes of the command: the words as given.
  EXPECT_EQ(ShellQuote(""), "''");
}

}  // namespace
}  // namespace orvik::monitor
