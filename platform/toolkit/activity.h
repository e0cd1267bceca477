#pragma once
// Whether anything has happened in the window that a handler could act on:
// user input, a queued call, or a handler raised by a control. Timers that
// have found nothing to do sleep until the next such moment.
#include <functional>

// Called by the toolkit whenever one of the above happens.
void NoteActivity();

// Registers a listener for NoteActivity; the returned id removes it again.
int WatchActivity(std::function<void()> listener);
void StopWatchingActivity(int id);
