#pragma once
// Qt ends the process with an abort when its platform plugin cannot reach the
// display. While a guard lives, Qt's messages are held back; a fatal one then
// becomes a single line on stderr and exit status 1. Once the application
// object exists, Release() passes the held messages on as usual.
class DisplayGuard {
 public:
  DisplayGuard();
  ~DisplayGuard() { Release(); }
  DisplayGuard(const DisplayGuard&) = delete;
  DisplayGuard& operator=(const DisplayGuard&) = delete;

  void Release();

 private:
  bool active_ = true;
};
