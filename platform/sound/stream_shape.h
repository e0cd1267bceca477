#pragma once
// The stream's queue on the server, where a change starts in it, and the
// lengths the sound service counts in. Every change overwrites the queue
// from just past what the sink has taken, never behind it: a sink that cannot
// take back what it has mixed (a Bluetooth one, say) would play the old sound
// up to there and cut into the fade.
#include <pulse/def.h>
#include <pulse/sample.h>
#include <pulse/timeval.h>

#include <cstdint>

#include "engine/wave_image.h"

struct StreamShape {
  pa_usec_t buffer;   // the server's queue for our stream
  pa_usec_t request;  // how much of it is asked for at a time
  // How far past the read index a change starts, so that the server has not
  // passed it when our write arrives; in frames at kFramesPerSecond.
  std::int64_t rewriteAheadFrames;
  // Counted instead past the furthest the sink may have taken by the time
  // it is measured: the read index plus what is left of the sink's reach.
  bool pastReach = false;
};
// With PA_STREAM_ADJUST_LATENCY PulseAudio lets the sink take from the queue
// (buffer - 2 x request) / 2 = 20 ms ahead of what it plays, so a change is
// heard soon whatever else (a recorder on the monitor, say) asks of the sink,
// while a second stays queued beyond that to ride out a busy machine,
// refilled twice a second: the server wakes for us no more than the sink's
// reach needs. The sink mixes in blocks; a lead of 20 ms keeps a change
// ahead of a sink in small blocks. With 10 ms, about one change in a hundred
// made with both cores busy reached the server after the sink had mixed past
// its start: the server took back only part of what it had mixed, the rest of
// the change was lost and the stream ran dry at full level, a click.
inline constexpr StreamShape kPulseAudio{1040 * PA_USEC_PER_MSEC, 500 * PA_USEC_PER_MSEC, 882};
// An audio thread at real-time priority answers the server within a
// millisecond or two even with every core busy, so the sink's reach shrinks
// to 5 ms, (1040 - 2 x 515) / 2, with the same second queued. The sink takes
// a whole reach at a time, so the read index can jump by up to 5 ms just
// after it was measured: a change starts 4 ms past the end of that jump (the
// time to render the change's head and send it, with room for a sanitized
// build), so 9 ms past what plays, where the lengths above give 20 to 40 ms.
inline constexpr StreamShape kPulseAudioRealtime{1040 * PA_USEC_PER_MSEC, 515 * PA_USEC_PER_MSEC, 176, true};
// PipeWire's pulse server takes back nothing. Its graph takes a whole cycle
// from our queue at the start of each cycle, so the read index we are told
// of is at most one cycle behind what is taken by the time our write lands.
// It gives the graph a cycle of our reach rounded down to a power of two:
// 10 ms makes 256 frames (5.8 ms), and a change starts a cycle and 2 ms past
// the read index.
inline constexpr StreamShape kPipeWire{240 * PA_USEC_PER_MSEC, 110 * PA_USEC_PER_MSEC, 256 + 88};
// A corked stream still holds the sink to its short reach, waking the server
// every few milliseconds for nothing; at rest it asks for a long one.
inline constexpr pa_usec_t kRestingBufferUsec = 2 * PA_USEC_PER_SEC;
// How far ahead of what it plays PulseAudio's sink takes from the queue.
inline constexpr pa_usec_t ReachOf(const StreamShape& shape) { return (shape.buffer - 2 * shape.request) / 2; }
inline const StreamShape& ShapeFor(bool onPipeWire, bool realtime) {
  return onPipeWire ? kPipeWire : realtime ? kPulseAudioRealtime : kPulseAudio;
}

// Lengths in frames at kFramesPerSecond; a stream at another rate takes the
// same time (AtRate).
// A new stream starts with 20 ms of silence. PulseAudio plays a new stream
// from the moment it made it, skipping what of the queue's start that time
// has passed beyond what the sink can take back; the silence is what is
// skipped. With 5 ms, the fade-in was cut at the start of one launch in
// three in the sanitized build.
inline constexpr std::int64_t kLeadInFrames = 882;
inline constexpr std::int64_t kChangeHeadFrames = 2048;  // 46 ms: the fade and well past it
// A change into a sweep sends the fade and as much again first: a sweep is
// computed frame by frame, and a short reach leaves the head only a few
// milliseconds to reach the server. The rest follows a piece at a time.
inline constexpr std::int64_t kSweepChangeHeadFrames = 441;  // 10 ms
// and a change into a sweep starts this much further past the sink's reach.
inline constexpr pa_usec_t kSweepChangeExtraUsec = 10 * PA_USEC_PER_MSEC;
inline constexpr std::int64_t kCorkAfterSilentFrames = kFramesPerSecond;  // a second of silence
inline std::int64_t AtRate(std::int64_t frames, std::int32_t rate) { return frames * rate / kFramesPerSecond; }

static_assert(kBitsPerSample == 16, "the stream carries s16le");
inline pa_sample_spec SpecAt(std::int32_t rate) {
  return {PA_SAMPLE_S16LE, static_cast<std::uint32_t>(rate), kChannels};
}

// Stream positions are counted in frames, the server's clocks in microseconds.
inline std::int64_t FramesIn(pa_usec_t usec, std::int32_t rate) {
  return static_cast<std::int64_t>(usec * static_cast<pa_usec_t>(rate) / PA_USEC_PER_SEC);
}
inline pa_usec_t UsecOf(std::int64_t frames, std::int32_t rate) {
  return static_cast<pa_usec_t>(frames) * PA_USEC_PER_SEC / static_cast<pa_usec_t>(rate);
}
