/*
 * Runs the waiting events once through Qt, then returns.
 */
#include "platform/toolkit/pending_events.h"

#include <QCoreApplication>

void ProcessPendingEvents() { QCoreApplication::processEvents(); }
