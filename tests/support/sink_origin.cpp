/*
 * Reads T0 near a moment from the reports inside the window either side of it, at the 90th
 * percentile.
 */
#include "tests/support/sink_origin.h"

#include <cmath>

#include "tests/support/statistics.h"

std::vector<double> OriginsAround(const std::vector<SinkRecorder::Origin>& origins, double t) {
  std::vector<double> near;
  for (const auto& o : origins)
    if (std::fabs(o.at - t) <= kOriginWindowSeconds) near.push_back(o.frameZero);
  // Too few reports give nothing rather than a poor estimate.
  if (near.size() < kOriginReports) near.clear();
  return near;
}

double OriginNear(const std::vector<SinkRecorder::Origin>& origins, double t) {
  return Percentile(OriginsAround(origins, t), kOriginPercentile);
}
