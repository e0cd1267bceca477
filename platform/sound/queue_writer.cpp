#include "platform/sound/queue_writer.h"

#include <algorithm>

#include "platform/sound/playback_stream.h"
#include "platform/sound/pulse_library.h"
#include "platform/sound/stream_shape.h"

void QueueWriter::Begin(const LoopImage& sound) {
  writeFrame_ = 0;
  tailFrames_ = 0;
  owedEnd_ = 0;
  NoteRefill();
  renderer_.Restart(&sound, AtRate(kLeadInFrames, stream_.Rate()), stream_.Rate());
}

void QueueWriter::Hold(const LoopImage& sound) {
  renderer_.Restart(&sound, AtRate(kLeadInFrames, stream_.Rate()), stream_.Rate());
}

// The audio callback: renders the loop.
void QueueWriter::Refill(std::size_t bytes) {
  if (starving_) return;  // the resume fills the queue
  const auto now = std::chrono::steady_clock::now();
  const auto since = now - lastRefill_;
  lastRefill_ = now;
  // Each refill tops the queue up to its length. Longer than that since the
  // last one, and the server may have played all of it, the tail's fade-out
  // last: where it reads now decides where the tone goes on (the underflow
  // notice would come only after this request).
  if (since > std::chrono::microseconds(stream_.Shape().buffer) && stream_.AskForTiming()) {
    starving_ = true;
    return;
  }
  Fill(writeFrame_, static_cast<std::int64_t>(bytes / kBytesPerFrame));
}

// A loop is copied, all at once. A sweep is computed frame by frame, which
// takes long enough that the rest of the queue would hold up what is
// already written (libpulse sends it once the callback returns) and, after
// a change, the sink would reach the head's end first: it goes a piece at a
// time, each piece on its way before the next is rendered (WriteOwed).
void QueueWriter::Fill(std::int64_t from, std::int64_t frames) {
  if (renderer_.SweepStart() < 0) return WriteFrames(from, frames);
  owedEnd_ = std::max(owedEnd_, from + frames);
  WriteFrames(from, std::min(frames, AtRate(kChangeHeadFrames, stream_.Rate())));
}

bool QueueWriter::WriteOwed() {
  if (Owes()) WriteFrames(writeFrame_, std::min(owedEnd_ - writeFrame_, AtRate(kChangeHeadFrames, stream_.Rate())));
  return Owes();
}

// After a refill came late: if the server has played the whole queue, its
// tail included, the tone fades in again a little ahead of where it reads
// now (a sweep where it would have got to). Otherwise the queue goes on as it was.
void QueueWriter::Resume() {
  if (!starving_) return;
  starving_ = false;
  const std::int32_t rate = stream_.Rate();
  const StreamShape& shape = stream_.Shape();
  const pa_timing_info* timing = pulse_->stream_get_timing_info(stream_.Handle());
  const bool known = timing != nullptr && !timing->read_index_corrupt;
  const std::int64_t read = known ? timing->read_index / kBytesPerFrame : 0;
  if (known && read >= writeFrame_ + tailFrames_ && writeFrame_ >= renderer_.FadeEnd()) {
    const std::int64_t at = AheadOfServer(*timing, ReachLeft());
    renderer_.Resume(at);
    owedEnd_ = 0;
    Fill(at, FramesIn(shape.buffer, rate));
  } else {
    Fill(writeFrame_, static_cast<std::int64_t>(pulse_->stream_writable_size(stream_.Handle()) / kBytesPerFrame));
  }
}

bool QueueWriter::FadeQueued() {
  if (writeFrame_ < renderer_.FadeEnd()) WriteFrames(writeFrame_, renderer_.FadeEnd() - writeFrame_);
  return writeFrame_ >= renderer_.FadeEnd();
}

std::int64_t QueueWriter::ChangeStart(pa_usec_t reachLeft) const {
  std::int64_t at = writeFrame_;
  const pa_timing_info* timing = pulse_->stream_get_timing_info(stream_.Handle());
  if (timing != nullptr && !timing->read_index_corrupt) at = AheadOfServer(*timing, reachLeft);
  return std::clamp(at, renderer_.FadeEnd(), writeFrame_);
}

// A corked stream rests with a long queue, which the server's figures
// describe; once it plays again the sink takes up to the shape's reach at once.
pa_usec_t QueueWriter::SinkReach() const {
  const StreamShape& shape = stream_.Shape();
  if (!shape.pastReach) return 0;
  const pa_timing_info* timing = pulse_->stream_get_timing_info(stream_.Handle());
  return timing != nullptr && !stream_.Corked() ? timing->configured_sink_usec : ReachOf(shape);
}

// The sink had taken sink_usec ahead of what it played, and may take up to
// its whole reach at its next turn.
pa_usec_t QueueWriter::ReachLeft() const {
  const pa_timing_info* timing = pulse_->stream_get_timing_info(stream_.Handle());
  const pa_usec_t reach = SinkReach();
  if (timing == nullptr || stream_.Corked()) return reach;
  return reach > timing->sink_usec ? reach - timing->sink_usec : 0;
}

std::int64_t QueueWriter::AheadOfServer(const pa_timing_info& timing, pa_usec_t reachLeft) const {
  // The read index was true when the server measured it; it has moved on
  // since, for as long as that reply took to reach us and this thread to
  // run, and moves on while our write travels. Under load that is more
  // than the lead alone would cover.
  const StreamShape& shape = stream_.Shape();
  const std::int32_t rate = stream_.Rate();
  const pa_usec_t late = pulse_->timeval_age(&timing.timestamp) + timing.transport_usec + reachLeft;
  return timing.read_index / kBytesPerFrame + FramesIn(std::min(late, shape.buffer), rate) +
         AtRate(shape.rewriteAheadFrames, rate);
}

void QueueWriter::Change(const LoopImage* to, std::int64_t at) {
  if (to == nullptr)
    renderer_.FadeOut(at);
  else
    renderer_.Retarget(to, at);
  // As far as the queue reached, or was owed to reach.
  const std::int64_t end = std::max({writeFrame_, owedEnd_, at + renderer_.FadeFrames()});
  owedEnd_ = 0;
  // The start of the change goes to the server on its own, ahead of the rest
  // of the queue: rendering up to a second of it first would eat into the lead.
  const std::int64_t headFrames = renderer_.SweepStart() >= 0 ? kSweepChangeHeadFrames : kChangeHeadFrames;
  const std::int64_t head = std::min(end - at, AtRate(headFrames, stream_.Rate()));
  WriteFrames(at, head, false);
  if (writeFrame_ != at + head) return;
  // A sweep's head ends the queue for now: the rest is owed (Fill).
  if (renderer_.SweepStart() >= 0) {
    owedEnd_ = end;
    return WriteFrames(writeFrame_, 0);
  }
  WriteFrames(writeFrame_, end - writeFrame_);
}

// Renders [at, at + frames) into the server's queue. A write that does not
// continue at the end of the queue seeks there, replacing what was queued.
// The queue always ends in a fade-out: past our write position lies a tail
// of the sound fading to silence, which the next write replaces with the
// sound going on. Should we be starved (stopped, swapped out), the server
// plays the tail and the tone fades out instead of breaking off.
void QueueWriter::WriteFrames(std::int64_t at, std::int64_t frames, bool endsQueue) {
  // Over our own tail the seek is relative, back from the end of the queue:
  // after an absolute one libpulse asks the server for fresh timing, which
  // would wake both at every refill. Sound and tail go in one write.
  const std::int64_t tail = endsQueue ? renderer_.FadeFrames() : 0;
  const std::int64_t done =
      at == writeFrame_ ? Put(at, frames, tail, PA_SEEK_RELATIVE, -tailFrames_ * kBytesPerFrame)
                        : Put(at, frames, tail, PA_SEEK_ABSOLUTE, at * kBytesPerFrame);
  if (done == 0 && frames + tail > 0) return;  // nothing went: the queue is as it was
  writeFrame_ = at + std::min(done, frames);
  tailFrames_ = std::max<std::int64_t>(done - frames, 0);
}

// Writes [at, at + frames) and after it `tail` frames fading out, the first
// chunk placed by `mode` and `offset` (bytes); gives how many frames the
// stream took.
std::int64_t QueueWriter::Put(std::int64_t at, std::int64_t frames, std::int64_t tail, pa_seek_mode_t mode,
                              std::int64_t offset) {
  pa_stream* stream = stream_.Handle();
  std::int64_t done = 0;
  while (done < frames + tail) {
    std::size_t bytes = static_cast<std::size_t>((frames + tail - done) * kBytesPerFrame);
    void* buffer = nullptr;
    if (pulse_->stream_begin_write(stream, &buffer, &bytes) < 0 || buffer == nullptr) return done;
    bytes -= bytes % kBytesPerFrame;
    if (bytes == 0) {
      pulse_->stream_cancel_write(stream);
      return done;
    }
    const auto chunk = static_cast<std::int64_t>(bytes / kBytesPerFrame);
    auto* out = static_cast<std::int16_t*>(buffer);
    const std::int64_t plain = std::clamp<std::int64_t>(frames - done, 0, chunk);
    renderer_.Render(at + done, out, plain);
    renderer_.RenderFadingOut(at + done + plain, at + frames, out + 2 * plain, chunk - plain);
    if (pulse_->stream_write(stream, buffer, bytes, nullptr, offset, mode) < 0) return done;
    done += chunk;
    mode = PA_SEEK_RELATIVE;
    offset = 0;
  }
  return done;
}
