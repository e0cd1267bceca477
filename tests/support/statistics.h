#pragma once
// Figures over repeated measurements: a percentile (the median is the 50th)
// and the largest, NAN when there is nothing to take them from.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>
#include <vector>

// The value `percent` of the way through the sorted values: v[n * percent / 100].
inline double Percentile(std::vector<double> v, int percent) {
  if (v.empty()) return NAN;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, v.size() * static_cast<std::size_t>(percent) / 100)];
}
inline double Median(std::vector<double> v) { return Percentile(std::move(v), 50); }
inline double Max(const std::vector<double>& v) { return v.empty() ? NAN : *std::max_element(v.begin(), v.end()); }
