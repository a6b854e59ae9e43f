/*
 * Tests that CompactSgr folds a run of SGR sequences into the parameters of one sequence that
 * leaves the same attributes in force. For example, the 0 in "\x1b[31m\x1b[0;7m" drops the red,
 * which leaves "7". It returns nullopt for colon forms, attribute 53 and an incomplete 38;5.
 */
#include "tui/sgr_state.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace orvik::tui {
namespace {

TEST(CompactSgr, WritesWhatTheSequencesLeaveInForceAsOne) {
  struct Case {
    const char* sgrs;
    std::optional<std::string> want;
  };
  const std::vector<Case> cases = {
      {"", ""},
      {"\x1b[0m", ""},
      {"\x1b[38;5;245m\x1b[38;5;32m", "38;5;32"},
      {"\x1b[38;5;245m\x1b[1m\x1b[38;5;234m\x1b[48;5;215m", "1;38;5;234;48;5;215"},
      {"\x1b[1;2m\x1b[22m\x1b[38;2;1;2;3m", "38;2;1;2;3"},
      {"\x1b[31m\x1b[0;7m", "7"},
      {"\x1b[31m\x1b[39;4m", "4"},
      {"\x1b[38:5:1m", std::nullopt},
      {"\x1b[53m", std::nullopt},
      {"\x1b[38;5m", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(CompactSgr(c.sgrs), c.want) << c.sgrs;
}

}  // namespace
}  // namespace orvik::tui
