#include "monitor/series/kept_digest.h"

#include <bit>
#include <cstdint>

namespace orvik::monitor {

namespace {

// The same point: one stamp and stage, and x and y equal to the bit (a NaN
// matches itself, 0 and -0 do not match).
bool samePoint(const Point& a, const Point& b) {
  return a.Stamp().get() == b.Stamp().get() && a.StageLabelOf() == b.StageLabelOf() &&
         std::bit_cast<std::uint64_t>(a.X) == std::bit_cast<std::uint64_t>(b.X) &&
         std::bit_cast<std::uint64_t>(a.Y) == std::bit_cast<std::uint64_t>(b.Y);
}

}  // namespace

bool KeptDigest::Matches(const std::vector<Point>& points) const {
  return points.size() == size_ && size_ > 0 && samePoint(points.front(), first_) &&
         samePoint(points.back(), last_);
}

std::vector<std::size_t> KeptDigest::SegmentStarts(const std::vector<Point>& points,
                                                   double gapFactor) const {
  if (gapFactor == gapFactor_) return starts_;
  // Starts settles the typical step in the survey it is asked; the kept one
  // stays as it was.
  SegmentSurvey survey = digest_.survey;
  return survey.Starts(points, gapFactor);
}

std::shared_ptr<const KeptDigest> KeepDigest(const std::vector<Point>& points, double gapFactor) {
  if (points.empty()) return nullptr;
  auto kept = std::make_shared<KeptDigest>();
  kept->size_ = points.size();
  kept->first_ = points.front();
  kept->last_ = points.back();
  kept->gapFactor_ = gapFactor;
  kept->digested_ = DigestSeries(points, kept->digest_);
  if (kept->digested_) {
    SegmentSurvey survey = kept->digest_.survey;
    kept->starts_ = survey.Starts(points, gapFactor);
  } else {
    // Nothing of a refused digest is read; its chunks need not stay.
    kept->digest_ = SeriesDigest{};
  }
  return kept;
}

std::shared_ptr<const KeptDigest> keptDigestFor(const DigestMap& digests, const SeriesKey& key,
                                                const std::vector<Point>& points) {
  const auto it = digests.find(key);
  if (it == digests.end() || it->second == nullptr || !it->second->Matches(points)) return nullptr;
  return it->second;
}

}  // namespace orvik::monitor
