// The key table: every key acts through it, none twice, and the README's key
// table (which the manual page is made from) lists exactly its keys.

#include "monitor/model/key_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>

#include "monitor/model/keys.h"

namespace orvik::monitor {
namespace {

std::set<std::string> tableKeys() {
  std::set<std::string> out;
  for (const KeyBinding& b : keyBindings()) {
    for (std::string_view k : b.keys) out.emplace(k);
  }
  return out;
}

// The `quoted` keys of the first column of the first table under the
// README's "## Keys and mouse" heading.
std::set<std::string> readmeKeys() {
  std::ifstream in(std::string(ORVIK_SOURCE_DIR) + "/README.md");
  std::string line;
  while (std::getline(in, line) && line != "## Keys and mouse") {
  }
  std::set<std::string> out;
  bool inTable = false;
  while (std::getline(in, line)) {
    if (line.rfind('|', 0) != 0) {
      if (inTable) break;
      continue;
    }
    inTable = true;
    const std::string first = line.substr(1, line.find('|', 1) - 1);
    for (std::size_t open = first.find('`'); open != std::string::npos;) {
      const std::size_t close = first.find('`', open + 1);
      if (close == std::string::npos) break;
      out.insert(first.substr(open + 1, close - open - 1));
      open = first.find('`', close + 1);
    }
  }
  return out;
}

TEST(KeyTable, TheReadmeListsExactlyTheTablesKeys) {
  const std::set<std::string> readme = readmeKeys();
  ASSERT_FALSE(readme.empty()) << "the README's key table was not found";
  EXPECT_EQ(readme, tableKeys());
}

TEST(KeyTable, EveryKeyHasOneBindingAndEveryBindingAHelpLineOrAPredecessor) {
  // A key has one binding, and may have a second one for the searchable
  // lower pane, which wins there.
  std::set<std::string> seen;
  std::set<std::string> seenInLowerPane;
  Model inLowerPane = New(Config{}, nullptr);
  inLowerPane.focus = focus::focusLower;
  inLowerPane.showLogs = true;
  const KeyBinding* previous = nullptr;
  for (const KeyBinding& b : keyBindings()) {
    const bool lower = b.scope == KeyScope::lowerPane;
    for (std::string_view k : b.keys) {
      EXPECT_TRUE((lower ? seenInLowerPane : seen).emplace(k).second) << k << " is bound twice";
      if (lower) {
        EXPECT_EQ(bindingFor(inLowerPane, k), &b);
        EXPECT_NE(bindingFor(k), &b) << "outside the lower pane " << k << " keeps its binding";
      } else {
        EXPECT_EQ(bindingFor(k), &b);
      }
    }
    if (b.scope == KeyScope::mouse) {
      EXPECT_TRUE(b.keys.empty());
      EXPECT_EQ(b.action, nullptr);
    } else {
      EXPECT_NE(b.action, nullptr) << b.label;
      EXPECT_FALSE(b.keys.empty()) << b.label;
    }
    const bool sharesLine = b.label.empty() && b.help.empty();
    EXPECT_TRUE(!sharesLine || (previous != nullptr && !previous->label.empty()));
    previous = &b;
  }
  EXPECT_EQ(bindingFor("Q"), nullptr);
  EXPECT_EQ(bindingFor("space"), nullptr);
}

TEST(KeyTable, OnlyBindingsForEverywhereActWhileHelpIsShown) {
  for (const KeyBinding& b : keyBindings()) {
    for (std::string_view k : b.keys) {
      if (k == "q" || k == "ctrl+c") continue;  // quitting ends the test's model
      Model m = New(Config{}, nullptr);
      m.help = true;
      const Model after = handleKey(m, tui::KeyMsg{std::string(k)}).first;
      EXPECT_EQ(after.help, b.scope != KeyScope::everywhere) << k;
    }
  }
}

}  // namespace
}  // namespace orvik::monitor
