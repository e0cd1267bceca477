#pragma once
// Placing a recorded frame in time. The null sink plays at a steady clock, so
// frame i of the recording plays at T0 + i / rate. T0 comes from the record
// stream's timing reports (SinkRecorder::Origins), taken every 20 ms: the
// server's time of the report less the stream time playing at the sink then.
// PulseAudio's reports agree to a fraction of a millisecond. PipeWire's
// position moves a whole graph cycle at a time, so its estimates form a
// sawtooth one cycle wide whose upper edge is the true origin; the 90th
// percentile reads that edge on both servers. Only the reports of the 0.6 s
// around a moment are taken: PipeWire's can move when the graph's cycle
// changes.
#include <vector>

#include "tests/support/sink_recorder.h"

constexpr double kOriginWindowSeconds = 0.3;  // either side of the moment
constexpr std::size_t kOriginReports = 5;     // fewer tell nothing
constexpr int kOriginPercentile = 90;

// The estimates of T0 reported within the window around wall-clock time `t`;
// empty when there are too few.
std::vector<double> OriginsAround(const std::vector<SinkRecorder::Origin>& origins, double t);
// T0 around `t`; NAN when the reports there are too few.
double OriginNear(const std::vector<SinkRecorder::Origin>& origins, double t);
