/*
 * Tests SettingsPath, which chooses the settings file from environment variables that it reads
 * through an Environment of injected lookups. ORVIK_CONFIG wins and is resolved against the
 * working directory when relative. Otherwise an absolute XDG_CONFIG_HOME is used, then
 * HOME/.config. An empty variable counts as unset, a relative XDG_CONFIG_HOME is skipped, and
 * nothing usable gives an error.
 */
#include "settings/settings_path.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace orvik::settings {
namespace {

Environment pathEnv(std::map<std::string, std::string> vars) {
  Environment env;
  // The map is captured by value, so the lookup stays valid after pathEnv returns.
  env.get = [vars](const std::string& name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
  // A fixed working directory, so "./my.toml" resolves to "/work/my.toml" with the "./" dropped.
  env.cwd = []() -> Result<std::string> { return std::string("/work"); };
  return env;
}

struct PathCase {
  std::string name;
  std::map<std::string, std::string> vars;
  std::string want;  // the path, or empty for an error
};

class SettingsPathTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(SettingsPathTest, Resolves) {
  const PathCase& c = GetParam();
  const auto got = SettingsPath(pathEnv(c.vars));
  ASSERT_EQ(got.ok(), !c.want.empty()) << (got.ok() ? *got : got.error().message());
  if (got.ok()) {
    EXPECT_EQ(*got, c.want);
  }
}

// The Xdg case also shows that a trailing slash on "/x/" does not double in the result.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsPathTest,
    ::testing::Values(
        PathCase{"HomeConfig", {{"HOME", "/home/u"}}, "/home/u/.config/orvik/config.toml"},
        PathCase{"Xdg", {{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "/x/"}}, "/x/orvik/config.toml"},
        PathCase{"RelativeXdgIgnored",
                 {{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "rel"}},
                 "/home/u/.config/orvik/config.toml"},
        PathCase{"NamedFileWins",
                 {{"HOME", "/home/u"}, {"XDG_CONFIG_HOME", "/x"}, {"ORVIK_CONFIG", "/etc/o.toml"}},
                 "/etc/o.toml"},
        PathCase{"NamedFileRelative", {{"ORVIK_CONFIG", "./my.toml"}}, "/work/my.toml"},
        PathCase{"EmptyCountsAsUnset",
                 {{"HOME", "/h"}, {"XDG_CONFIG_HOME", ""}, {"ORVIK_CONFIG", ""}},
                 "/h/.config/orvik/config.toml"},
        PathCase{"Nothing", {}, ""}),
    [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace orvik::settings
