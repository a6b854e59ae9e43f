/*
 * Parses the typed query into case-folded terms and tests a job against them. foldCase lowers
 * ASCII directly and other code points through utf8proc. Both the query words and every field
 * compared pass through it, so matching ignores case on both sides. Every term must match, a
 * prefixed one in its own field, an unprefixed one in the name, id, status or any tag.
 */
#include "monitor/model/job_match.h"

#include <utf8proc.h>

#include "base/utf8.h"

namespace orvik::monitor {

namespace {

bool contains(std::string_view field, const std::string& foldedNeedle) {
  return foldCase(field).find(foldedNeedle) != std::string::npos;
}

bool anyTag(const JobSummary& job, const std::string& needle) {
  for (const std::string& tag : job.Tags) {
    if (contains(tag, needle)) return true;
  }
  return false;
}

bool termMatches(const JobSummary& job, const MatchTerm& t) {
  switch (t.field) {
    case MatchTerm::Field::status:
      return contains(job.Status, t.text);
    case MatchTerm::Field::tag:
      return anyTag(job, t.text);
    case MatchTerm::Field::home:
      // The whole name: "home:gpu1" is not also gpu10.
      return foldCase(job.Home) == t.text;
    case MatchTerm::Field::any:
      break;
  }
  return contains(DisplayName(job), t.text) || contains(job.JobID, t.text) ||
         contains(job.Status, t.text) || anyTag(job, t.text);
}

}  // namespace

std::string foldCase(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t pos = 0;
  while (pos < s.size()) {
    const auto c = static_cast<unsigned char>(s[pos]);
    // Bytes below 0x80 are whole single-byte runes, so they are lowered in place without a decode.
    if (c < 0x80) {
      out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : static_cast<char>(c));
      ++pos;
      continue;
    }
    const DecodedRune d = DecodeRune(s, pos);
    if (d.rune == kInvalidRune) {
      // An invalid byte is kept as it was rather than replaced, so a field and a query folded
      // alike still compare equal.
      out.push_back(s[pos]);
    } else {
      AppendRune(out,
                 static_cast<char32_t>(utf8proc_tolower(static_cast<utf8proc_int32_t>(d.rune))));
    }
    pos += d.size;
  }
  return out;
}

std::vector<MatchTerm> parseFilter(std::string_view query) {
  std::vector<MatchTerm> terms;
  std::size_t pos = 0;
  while (pos < query.size()) {
    // find gives npos for the last word; min clamps it to the end, and pos = end + 1 then passes
    // the size, which ends the loop.
    const std::size_t end = std::min(query.find(' ', pos), query.size());
    std::string word = foldCase(query.substr(pos, end - pos));
    pos = end + 1;
    // Consecutive, leading or trailing spaces give empty words, which are skipped.
    if (word.empty()) continue;
    MatchTerm t;
    if (word.starts_with("status:")) {
      t.field = MatchTerm::Field::status;
      // The prefix is tested after folding, so "STATUS:" works too; erase removes just its length,
      // 7 for "status:".
      word.erase(0, 7);
    } else if (word.starts_with("tag:")) {
      t.field = MatchTerm::Field::tag;
      word.erase(0, 4);
    } else if (word.starts_with("home:")) {
      t.field = MatchTerm::Field::home;
      word.erase(0, 5);
    }
    if (word.empty()) continue;
    t.text = std::move(word);
    terms.push_back(std::move(t));
  }
  return terms;
}

bool jobMatches(const JobSummary& job, const std::vector<MatchTerm>& terms) {
  for (const MatchTerm& t : terms) {
    if (!termMatches(job, t)) return false;
  }
  return true;
}

}  // namespace orvik::monitor
