#include "base/rfc3339.h"

namespace orvik {

namespace {

// Reads exactly n decimal digits at pos.
bool digits(std::string_view s, size_t pos, size_t n, int& out) {
  if (pos + n > s.size()) return false;
  int v = 0;
  for (size_t i = 0; i < n; ++i) {
    char c = s[pos + i];
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  out = v;
  return true;
}

bool leapYear(int y) {
  return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

int daysInMonth(int y, int m) {
  static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leapYear(y) ? 29 : days[m - 1];
}

// Days from 1970-01-01 to the given civil date (proleptic Gregorian).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
  y -= m <= 2;
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

}  // namespace

std::chrono::system_clock::time_point Instant::TimePoint() const {
  using namespace std::chrono;
  using point = system_clock::time_point;
  // The clock counts nanoseconds in 64 bits (years 1678 to 2262), fewer years
  // than a timestamp can name; instants beyond that saturate instead of
  // overflowing.
  constexpr std::int64_t limit =
      duration_cast<std::chrono::seconds>(point::duration::max()).count();
  if (seconds >= limit) return point::max();
  if (seconds <= -limit) return point::min();
  return point(duration_cast<system_clock::duration>(std::chrono::seconds(seconds)) +
               duration_cast<system_clock::duration>(nanoseconds(nanos)));
}

std::optional<Instant> ParseRFC3339(std::string_view s) {
  int year, month, day, hour, minute, second;
  if (!digits(s, 0, 4, year) || s.size() < 20 || s[4] != '-' || !digits(s, 5, 2, month) ||
      s[7] != '-' || !digits(s, 8, 2, day) || s[10] != 'T' || !digits(s, 11, 2, hour) ||
      s[13] != ':' || !digits(s, 14, 2, minute) || s[16] != ':' || !digits(s, 17, 2, second)) {
    return std::nullopt;
  }
  if (month < 1 || month > 12 || day < 1 || day > daysInMonth(year, month) || hour > 23 ||
      minute > 59 || second > 59) {
    return std::nullopt;
  }
  size_t pos = 19;
  std::int32_t nanos = 0;
  if (pos < s.size() && s[pos] == '.') {
    ++pos;
    size_t start = pos;
    std::int32_t scale = 100'000'000;
    // Any number of fraction digits is valid; digits past the ninth are
    // finer than a nanosecond and are dropped.
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') {
      if (pos - start < 9) {
        nanos += (s[pos] - '0') * scale;
        scale /= 10;
      }
      ++pos;
    }
    if (pos == start) return std::nullopt;
  }
  if (pos >= s.size()) return std::nullopt;
  int offsetSeconds = 0;
  if (s[pos] == 'Z') {
    ++pos;
  } else if (s[pos] == '+' || s[pos] == '-') {
    int oh, om;
    if (!digits(s, pos + 1, 2, oh) || pos + 3 >= s.size() || s[pos + 3] != ':' ||
        !digits(s, pos + 4, 2, om) || oh > 23 || om > 59) {
      return std::nullopt;
    }
    offsetSeconds = (oh * 3600 + om * 60) * (s[pos] == '-' ? -1 : 1);
    pos += 6;
  } else {
    return std::nullopt;
  }
  if (pos != s.size()) return std::nullopt;
  std::int64_t days = daysFromCivil(year, static_cast<unsigned>(month), static_cast<unsigned>(day));
  Instant t;
  t.seconds = days * 86400 + hour * 3600 + minute * 60 + second - offsetSeconds;
  t.nanos = nanos;
  return t;
}

double SecondsBetween(const Instant& a, const Instant& b) {
  std::int64_t secs = b.seconds - a.seconds;
  std::int64_t nanos = static_cast<std::int64_t>(b.nanos) - a.nanos;
  // Borrow a second so the nanosecond part is never negative: 0.9 s to 1.1 s
  // is then 0 + 0.2 and equals 0 s to 0.2 s exactly, instead of 1 − 0.8.
  if (nanos < 0) {
    secs -= 1;
    nanos += 1'000'000'000;
  }
  return static_cast<double>(secs) + static_cast<double>(nanos) / 1e9;
}

}  // namespace orvik
