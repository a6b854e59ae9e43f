#include "tui/background_fallback.h"

#include <gtest/gtest.h>

#include <string>

namespace orvik::tui {
namespace {

using namespace std::chrono_literals;

TEST(BackgroundFallbackTest, ColorFgBgNamesTheBackgroundInItsLastField) {
  enum Want { Dark, Light, Nothing };
  struct Case {
    std::string value;
    Want want;
  };
  // Indexes 0-6 and 8 count as dark, and 7 and 9-15 as light, and a leading zero is accepted. An
  // empty last field, a word, a sign, a space or a value above 15 yields nothing.
  const Case cases[] = {
      {"15;0", Dark},          {"7;1", Dark},       {"0;6", Dark},           {"15;8", Dark},
      {"0;7", Light},          {"0;9", Light},      {"0;15", Light},         {"15;default;0", Dark},
      {"0;default;15", Light}, {"0;08", Dark},      {"", Nothing},           {"0", Nothing},
      {"15;", Nothing},        {"15;16", Nothing},  {"15;default", Nothing}, {"15;-1", Nothing},
      {"15; 0", Nothing},      {"15;100", Nothing}, {"0;15;", Nothing},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    auto bg = BackgroundFromColorFgBg(c.value);
    if (c.want == Nothing) {
      EXPECT_FALSE(bg.has_value());
      continue;
    }
    ASSERT_TRUE(bg.has_value());
    EXPECT_TRUE(bg->ok);
    const int level = c.want == Dark ? 0 : 255;
    EXPECT_EQ(bg->r, level);
    EXPECT_EQ(bg->g, level);
    EXPECT_EQ(bg->b, level);
  }
}

TEST(BackgroundFallbackTest, StandsInOnlyForAnAnswerThatNeverCame) {
  const auto t0 = BackgroundFallback::Clock::time_point{} + 1h;
  const auto dark = BackgroundFromColorFgBg("15;0");

  {
    SCOPED_TRACE("no answer: due once, after the wait");
    BackgroundFallback f(dark);
    EXPECT_FALSE(f.Deadline().has_value());
    f.Asked(t0);
    ASSERT_TRUE(f.Deadline().has_value());
    EXPECT_EQ(*f.Deadline(), t0 + kBackgroundAnswerWait);
    EXPECT_FALSE(f.TakeDue(t0 + kBackgroundAnswerWait - 1ms).has_value());
    auto bg = f.TakeDue(t0 + kBackgroundAnswerWait);
    ASSERT_TRUE(bg.has_value());
    EXPECT_EQ(bg->r, 0);
    EXPECT_FALSE(f.TakeDue(t0 + 1s).has_value());
    EXPECT_FALSE(f.Deadline().has_value());
  }
  {
    SCOPED_TRACE("answered in time: nothing, and no stand-in for later queries");
    BackgroundFallback f(dark);
    f.Asked(t0);
    f.Answered();
    EXPECT_FALSE(f.Deadline().has_value());
    EXPECT_FALSE(f.TakeDue(t0 + 1s).has_value());
    f.Asked(t0 + 2s);
    EXPECT_FALSE(f.TakeDue(t0 + 3s).has_value());
  }
  {
    SCOPED_TRACE("nothing announced: an unknown background is due once, after the wait");
    BackgroundFallback f(std::nullopt);
    f.Asked(t0);
    EXPECT_FALSE(f.TakeDue(t0 + kBackgroundAnswerWait - 1ms).has_value());
    auto bg = f.TakeDue(t0 + kBackgroundAnswerWait);
    ASSERT_TRUE(bg.has_value());
    // With no COLORFGBG guess, the value handed out is marked unanswered and not ok.
    EXPECT_TRUE(bg->unanswered);
    EXPECT_FALSE(bg->ok);
    EXPECT_FALSE(f.TakeDue(t0 + 1s).has_value());
  }
}

}  // namespace
}  // namespace orvik::tui
