// Drives the real orvik binary and checks the exact bytes it writes.

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "support/process.h"

namespace orvik::testing {
namespace {

// usageA is the short usage that follows the missing-subcommand message, and usageB, which adds
// the version flags, follows every unknown-subcommand message below. Each expected stderr is
// therefore built by joining strings.
const std::string usageA = "Usage: orvik <daemon|mcp|monitor|doctor|cleanup> ...\n";
const std::string usageB =
    "Usage: orvik [--version [--json]] <daemon|mcp|monitor|doctor|cleanup> ...\n";

// One row of the table. args go after the program path, and out, err and code must equal the
// process's stdout, stderr and exit status byte for byte. name becomes the test's name through the
// lambda that closes the instantiation.
struct CommandCase {
  std::string name;
  std::vector<std::string> args;
  std::string out;
  std::string err;
  int code;
};

class CommandLineTest : public ::testing::TestWithParam<CommandCase> {};

TEST_P(CommandLineTest, WritesExactlyAndExits) {
  const CommandCase& c = GetParam();
  // argv[0] is the built program's path and the case's arguments follow it unchanged. HOME is
  // given a fixed path, so no case depends on the home of whoever runs the tests.
  std::vector<std::string> argv = {BuiltProgram("orvik")};
  argv.insert(argv.end(), c.args.begin(), c.args.end());
  ProcessOutput r = RunProcess(argv, {{"HOME", "/nonexistent-home"}});
  EXPECT_EQ(r.out, c.out);
  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(r.exitCode, c.code);
}

const std::string unknown = "orvik: unknown subcommand ";

// Rules the table pins down. Anything after --version is ignored, unless --json comes right after
// it, in which case the version is printed as one JSON line. --json alone is an unknown
// subcommand. Every usage error exits with 2 and writes nothing to stdout.
INSTANTIATE_TEST_SUITE_P(
    Dispatch, CommandLineTest,
    ::testing::Values(
        CommandCase{"NoArguments", {}, "", "orvik: a subcommand is required\n" + usageA, 2},
        CommandCase{"Version", {"--version"}, "orvik v1.9.0\n", "", 0},
        CommandCase{"VersionExtra", {"--version", "extra"}, "orvik v1.9.0\n", "", 0},
        CommandCase{"VersionJson",
                    {"--version", "--json"},
                    "{\"name\":\"orvik\",\"version\":\"v1.9.0\"}\n",
                    "",
                    0},
        CommandCase{"VersionJsonExtra",
                    {"--version", "--json", "extra"},
                    "{\"name\":\"orvik\",\"version\":\"v1.9.0\"}\n",
                    "",
                    0},
        CommandCase{"JsonAlone", {"--json"}, "", unknown + "\"--json\"\n" + usageB, 2},
        CommandCase{"EmptyArgument", {""}, "", unknown + "\"\"\n" + usageB, 2},
        CommandCase{"Capitalised", {"Monitor"}, "", unknown + "\"Monitor\"\n" + usageB, 2},
        CommandCase{"Daemon", {"daemon"}, "", unknown + "\"daemon\"\n" + usageB, 2},
        CommandCase{"Doctor", {"doctor"}, "", unknown + "\"doctor\"\n" + usageB, 2},
        CommandCase{"VersionCase", {"--Version"}, "", unknown + "\"--Version\"\n" + usageB, 2},
        CommandCase{
            "QuotesAndBackslash", {"a\"b\\c"}, "", unknown + "\"a\\\"b\\\\c\"\n" + usageB, 2},
        CommandCase{"ControlCharacters",
                    {"a\nb\tc\x01\x1b[2J"},
                    "",
                    unknown + "\"a\\nb\\tc\\x01\\x1b[2J\"\n" + usageB,
                    2},
        CommandCase{"InvalidUtf8", {"x\xff\xc3"}, "", unknown + "\"x\\xff\\xc3\"\n" + usageB, 2},
        CommandCase{"PrintableUnicodeKept",
                    {"caf\xc3\xa9 \xe7\x95\x8c"},
                    "",
                    unknown + "\"caf\xc3\xa9 \xe7\x95\x8c\"\n" + usageB,
                    2},
        // A home ssh could take for one of its options is refused before
        // anything starts.
        CommandCase{"HomeLikeAnSshOption",
                    {"monitor", "--home", "-oProxyCommand=sh:/p"},
                    "",
                    "orvik monitor: --home \"-oProxyCommand=sh:/p\": not a host name ssh can be "
                    "given\n",
                    2},
        CommandCase{"HomeUserLikeAnOption",
                    {"monitor", "--home=-lroot@gpu1:/p"},
                    "",
                    "orvik monitor: --home \"-lroot@gpu1:/p\": not a host name ssh can be given\n",
                    2},
        CommandCase{"HomeEmpty",
                    {"monitor", "extra", "--home="},
                    "",
                    "orvik monitor: --home needs a directory or [user@]host:/path\n",
                    2},
        CommandCase{"NonPrintableUnicode",
                    {"a\xc2\xa0"
                     "b\xe2\x80\x8b"},
                    "",
                    unknown + "\"a\\u00a0b\\u200b\"\n" + usageB,
                    2}),
    [](const ::testing::TestParamInfo<CommandCase>& info) { return info.param.name; });

// env is the whole environment map handed to RunProcess; NoHomeAtAll hands over an empty one. err
// is the full expected stderr.
struct HomeCase {
  std::string name;
  std::map<std::string, std::string> env;
  std::string err;
};

class MonitorHomeErrorTest : public ::testing::TestWithParam<HomeCase> {};

// A state home that cannot be resolved stops before the terminal is touched:
// only the message, exit code 1.
TEST_P(MonitorHomeErrorTest, PrintsMessageAndExitsOne) {
  const HomeCase& c = GetParam();
  // The trailing words are part of every run, yet the only expected message is the home error,
  // without an "orvik monitor:" prefix.
  ProcessOutput r = RunProcess({BuiltProgram("orvik"), "monitor", "extra", "args"}, c.env);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, c.err);
  EXPECT_EQ(r.exitCode, 1);
}

// EmptyVariablesAndNoHome shows that empty ORVIK_HOME and KESSET_HOME count as unset. Resolution
// then falls back to $HOME, which is missing here, so it gives the same message as NoHomeAtAll.
INSTANTIATE_TEST_SUITE_P(
    Homes, MonitorHomeErrorTest,
    ::testing::Values(HomeCase{"DifferentHomes",
                               {{"ORVIK_HOME", "/a/b"}, {"KESSET_HOME", "/a/c"}},
                               "ORVIK_HOME and KESSET_HOME refer to different state directories\n"},
                      HomeCase{"NoHomeAtAll", {}, "resolve user home: $HOME is not defined\n"},
                      HomeCase{"EmptyVariablesAndNoHome",
                               {{"ORVIK_HOME", ""}, {"KESSET_HOME", ""}},
                               "resolve user home: $HOME is not defined\n"}),
    [](const ::testing::TestParamInfo<HomeCase>& info) { return info.param.name; });

}  // namespace
}  // namespace orvik::testing
