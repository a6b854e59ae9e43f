#include "monitor/model/changes_view.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <utility>

#include "monitor/model/filter_input.h"
#include "monitor/model/model_builders.h"
#include "monitor/model/update.h"

namespace orvik::monitor {
namespace {

using modeltest::jobsNamed;
using modeltest::modelWith;

Model withFilter(bool open, std::size_t queryBytes) {
  Model m = modelWith(jobsNamed({"a", "b"}));
  m.width = 120;
  m.height = 40;
  m.ready = true;
  m.filter.open = open;
  m.filter.query.assign(queryBytes, 'x');
  return m;
}

TEST(ChangesView, OnlyTextThatAFullFilterDropsIsFree) {
  struct Case {
    const char* name;
    bool open;
    std::size_t query;
    Msg msg;
    bool changes;
  };
  const std::size_t full = filterQueryLimit;
  const Case cases[] = {
      {"the refresh timer", false, 0, tickMsg{}, false},
      {"typed run, room left", true, full - 1, tui::TypedTextMsg{"xy"}, true},
      {"typed run, full", true, full, tui::TypedTextMsg{"xy"}, false},
      {"paste, full", true, full, tui::PasteMsg{"xy"}, false},
      {"typed key, full", true, full, tui::KeyMsg{"x"}, false},
      {"space, full", true, full, tui::KeyMsg{"space"}, false},
      {"backspace, full", true, full, tui::KeyMsg{"backspace"}, true},
      {"enter, full", true, full, tui::KeyMsg{"enter"}, true},
      {"ctrl+c, full", true, full, tui::KeyMsg{"ctrl+c"}, true},
      // A kept filter as long: the keys act on the dashboard.
      {"typed key, input closed", false, full, tui::KeyMsg{"x"}, true},
      {"window size, full", true, full, tui::WindowSizeMsg{80, 24}, true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(changesView(withFilter(c.open, c.query), c.msg), c.changes) << c.name;
  }
}

// A megabyte pasted as keys reaches the model as typed runs, one per read;
// only the runs until the query is full cost a frame, and ctrl+c after them
// still quits.
TEST(ChangesView, AMegabytePastedInSmallReadsCostsTheFramesOfItsFirstRead) {
  Model m = withFilter(true, 0);
  const std::string read(4096, 'x');
  int frames = 0;
  for (int i = 0; i < (1 << 20) / 4096; ++i) {
    Msg msg = tui::TypedTextMsg{read};
    if (changesView(m, msg)) ++frames;
    m = Update(std::move(m), std::move(msg)).first;
  }
  EXPECT_EQ(frames, 1);
  EXPECT_EQ(m.filter.query, std::string(filterQueryLimit, 'x'));
  Msg ctrlC = tui::KeyMsg{"ctrl+c"};
  EXPECT_TRUE(changesView(m, ctrlC));
  auto [after, cmd] = Update(std::move(m), std::move(ctrlC));
  EXPECT_TRUE(after.quit);
  EXPECT_EQ(cmd.kind(), Cmd::Kind::Quit);
}

}  // namespace
}  // namespace orvik::monitor
