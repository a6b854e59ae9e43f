#include "monitor/series/kept_digest.h"

namespace orvik::monitor {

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

}  // namespace orvik::monitor
