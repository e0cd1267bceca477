#pragma once
// Writes the loop into the stream's queue on the server: the refill, a
// change overwritten from just past what the sink has taken, the fade-out
// tail that always ends the queue, and the resume after the server has
// played it all.
//
// Audio thread only, lock held (every libpulse callback); the event thread
// reaches it only through the sound service, holding the lock. Never
// allocates, locks or logs.
#include <pulse/def.h>
#include <pulse/stream.h>

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "platform/sound/loop_renderer.h"

class PlaybackStream;
struct PulseLibrary;

class QueueWriter {
 public:
  explicit QueueWriter(PlaybackStream& stream) : stream_(stream) {}
  void Attach(const PulseLibrary& pulse) { pulse_ = &pulse; }

  // The stream has just started: `sound` fades in after its lead-in.
  void Begin(const LoopImage& sound);
  // No stream plays: the sound a new one will start with.
  void Hold(const LoopImage& sound);
  void Stop() { starving_ = false; }  // the stream is closed
  // A corked queue is not played, so no refill is late while it rests.
  void NoteRefill() { lastRefill_ = std::chrono::steady_clock::now(); }

  // The server asks for `bytes` more. A refill so late that the server may
  // have played the whole queue first asks where it reads, and goes on from
  // there once told (Resume).
  void Refill(std::size_t bytes);
  // Fresh timing has come: a starved queue goes on from where the server reads.
  void Resume();

  // The last change's fade, in the queue in full; false when the stream refused it.
  bool FadeQueued();
  // Where a change starts: just past what the sink has taken, as fresh
  // timing tells, and never inside the last change's fade.
  std::int64_t ChangeStart() const { return ChangeStart(ReachLeft()); }
  // The same, counting `reachLeft` as what is left of the sink's reach;
  // streams crossing over on one sink count the same, so that their fades meet.
  std::int64_t ChangeStart(pa_usec_t reachLeft) const;
  // How much further the sink may take from the stream at its next turn
  // than it had taken when last measured, for a shape that counts past it.
  pa_usec_t ReachLeft() const;
  // The sink's whole reach, for a shape that counts past it; 0 otherwise.
  pa_usec_t SinkReach() const;
  // From `at` on, fades to `to`, or out when `to` is nullptr, and writes the
  // change's head on its own, then the rest of the queue.
  void Change(const LoopImage* to, std::int64_t at);
  // A sweep's queue is written a piece at a time: the next piece of what
  // is owed, on a later turn of the audio thread; true while more is owed.
  bool WriteOwed();
  bool Owes() const { return writeFrame_ < owedEnd_; }

  // The mailbox may hand the sound faded from back to the writer once this
  // has let go of it.
  void ReleaseFadedSound() { renderer_.ReleaseFadedSound(); }
  const LoopImage* Target() const { return renderer_.Target(); }
  std::int64_t SweepStart() const { return renderer_.SweepStart(); }
  int FadeFrames() const { return renderer_.FadeFrames(); }

 private:
  // The frame a change may start at, from the server's last timing answer,
  // ahead of anything the server can have passed by the time our write lands.
  std::int64_t AheadOfServer(const pa_timing_info& timing, pa_usec_t reachLeft) const;
  void Fill(std::int64_t from, std::int64_t frames);
  void WriteFrames(std::int64_t at, std::int64_t frames, bool endsQueue = true);
  std::int64_t Put(std::int64_t at, std::int64_t frames, std::int64_t tail, pa_seek_mode_t mode, std::int64_t offset);

  PlaybackStream& stream_;
  const PulseLibrary* pulse_ = nullptr;
  LoopRenderer renderer_;
  std::int64_t writeFrame_ = 0;  // our write position in the stream, in frames
  std::int64_t tailFrames_ = 0;  // the fade-out queued past it
  std::int64_t owedEnd_ = 0;     // a sweep's queue is still owed up to here
  std::chrono::steady_clock::time_point lastRefill_;  // when the queue was last topped up
  bool starving_ = false;  // a refill came late: waiting to learn where the server reads
};
