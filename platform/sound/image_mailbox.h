#pragma once
// Lock-free hand-over of loop images from the event thread to the audio thread.
//
// Four preallocated slots: the writer fills its own, the audio thread keeps two
// (the sound it fades from and the one it fades to), and one waits in the
// middle. Publishing swaps the writer's slot with the middle one, so the newest
// image always wins and nobody waits or allocates.
#include <atomic>
#include <cstdint>

#include "platform/sound/loop_image.h"

class ImageMailbox {
 public:
  // Event thread, one caller only (the sound service's PlaySound): the slot
  // to fill, then Publish() it.
  LoopImage& WriterSlot() { return slots_[writer_]; }
  void Publish() {
    int previous = middle_.exchange(writer_ | kFresh, std::memory_order_acq_rel);
    writer_ = previous & kIndexMask;
  }

  // Audio thread: the newest published image, or nullptr when nothing new came.
  // The image it held as `Previous()` goes back to the writer's side, so call it
  // only when that one is no longer needed (the renderer has released it).
  const LoopImage* TakeFresh() {
    if ((middle_.load(std::memory_order_acquire) & kFresh) == 0) return nullptr;
    int fresh = middle_.exchange(previous_, std::memory_order_acq_rel) & kIndexMask;
    previous_ = current_;
    current_ = fresh;
    return &slots_[current_];
  }
  // Audio thread: keep the current image and drop the one just taken, which
  // sounded the same. Hands nothing back to the writer: the dropped image
  // becomes Previous() and goes back at the next TakeFresh.
  void UndoTake() {
    int taken = current_;
    current_ = previous_;
    previous_ = taken;
  }
  // Any thread: a published image waits, not yet taken.
  bool FreshWaiting() const { return (middle_.load(std::memory_order_acquire) & kFresh) != 0; }
  // Audio thread only: its two images, which TakeFresh and UndoTake change.
  // The event thread never reads them; it learns what plays from the
  // player's atomics.
  const LoopImage& Current() const { return slots_[current_]; }
  const LoopImage& Previous() const { return slots_[previous_]; }

 private:
  static constexpr int kFresh = 0x10;
  static constexpr int kIndexMask = 0x0f;
  LoopImage slots_[4];
  int writer_ = 0;
  std::atomic<int> middle_{1};
  int previous_ = 2;
  int current_ = 3;
};
