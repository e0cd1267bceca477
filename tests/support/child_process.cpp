/*
 * Starts programs and forked copies of the test process, then waits for them. Spawn makes the
 * child's arguments, environment and descriptors before forking, so the child only calls dup2 and
 * exec. ChildProcess and RunProgram both start through Spawn and end through WaitUntil, which
 * reaps with wait4. ChildProcess keeps the PID until Wait reaps it; RunProgram drains the captured
 * pipes before reaping. ForkedChild gets a start byte, then the body's text, through a pipe.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string_view>
#include <thread>

extern char** environ;

namespace {

// Everything the child needs is made before the fork: a process with other
// threads may do little more than dup2 and exec between fork and exec.
class Spawn {
 public:
  // The caller's environment is copied first. Each change then removes every entry beginning NAME=
  // and, when it has a value, appends the new one, so a name changed twice keeps its last value.
  Spawn(const std::vector<std::string>& argv, const Launch& how) : argv_(argv) {
    for (char** e = environ; *e != nullptr; ++e) env_.emplace_back(*e);
    for (const auto& [name, value] : how.environment) {
      const std::string prefix = name + "=";  // clang before 16 cannot capture a structured binding
      std::erase_if(env_, [&prefix](const std::string& e) { return e.compare(0, prefix.size(), prefix) == 0; });
      if (value) env_.push_back(prefix + *value);
    }
    // /dev/null serves as stdin and as the target of every discarded stream. A dup2 copy onto 0, 1
    // or 2 loses FD_CLOEXEC, while the originals close at exec.
    devnull_ = open("/dev/null", O_RDWR | O_CLOEXEC);
    out_ = Target(how.out, outPipe_);
    err_ = how.err.kind == Stream::IntoStdout ? out_ : Target(how.err, errPipe_);
  }
  ~Spawn() {
    for (int fd : {devnull_, outPipe_[0], outPipe_[1], errPipe_[0], errPipe_[1], file_[0], file_[1]})
      if (fd >= 0) close(fd);
  }
  Spawn(const Spawn&) = delete;
  Spawn& operator=(const Spawn&) = delete;

  pid_t Start() {
    std::vector<char*> args, env;
    for (auto& a : argv_) args.push_back(a.data());
    for (auto& e : env_) env.push_back(e.data());
    args.push_back(nullptr);
    env.push_back(nullptr);
    if (args.size() < 2 || devnull_ < 0 || out_ < 0 || err_ < 0) return -1;
    const pid_t pid = fork();
    if (pid == 0) {
      // An ignored signal stays ignored across exec, and libpulse in the
      // test's own recorder ignores SIGPIPE: the program starts as a shell
      // would start it.
      signal(SIGPIPE, SIG_DFL);
      dup2(devnull_, STDIN_FILENO);
      dup2(out_, STDOUT_FILENO);
      dup2(err_, STDERR_FILENO);
      execvpe(args[0], args.data(), env.data());
      _exit(127);
    }
    // The parent keeps only the reading ends.
    for (int* fd : {&outPipe_[1], &errPipe_[1]}) {
      // A reader sees end of file only once no writing end is open anywhere, so the parent's
      // copies must go.
      if (*fd >= 0) close(*fd);
      *fd = -1;
    }
    return pid;
  }

  // The reading ends of the captured streams, -1 where not captured; the
  // caller closes them.
  int TakeOut() { return std::exchange(outPipe_[0], -1); }
  int TakeErr() { return std::exchange(errPipe_[0], -1); }

 private:
  int Target(const Stream& stream, int (&pipeFds)[2]) {
    switch (stream.kind) {
      case Stream::Capture:
        return pipe2(pipeFds, O_CLOEXEC) == 0 ? pipeFds[1] : -1;
      case Stream::ToFile: {
        int& slot = file_[0] < 0 ? file_[0] : file_[1];
        slot = open(stream.file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        return slot;
      }
      case Stream::Discard:
      case Stream::IntoStdout:
        break;
    }
    return devnull_;
  }

  std::vector<std::string> argv_, env_;
  int devnull_ = -1;
  int outPipe_[2] = {-1, -1}, errPipe_[2] = {-1, -1}, file_[2] = {-1, -1};
  int out_ = -1, err_ = -1;
};

int StatusOf(int waitStatus) {
  if (WIFEXITED(waitStatus)) return WEXITSTATUS(waitStatus);
  if (WIFSIGNALED(waitStatus)) return 128 + WTERMSIG(waitStatus);
  return kNotEnded;
}

// Waits for the program to end until the deadline; SIGKILL when `killLate`
// and it has not. Gives how it ended, or nothing while it still runs. The
// wait wakes the moment the program ends (a pidfd), so the bench can time
// programs that take a millisecond.
std::optional<int> WaitUntil(pid_t pid, std::chrono::steady_clock::time_point deadline, bool killLate,
                             ChildProcess::Usage* used = nullptr) {
  int status = 0;
  rusage usage{};
  // The pidfd becomes readable when the process ends. When it cannot be opened (-1), the loop
  // falls back to a 2 ms sleep between checks.
  const int ended = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  while (wait4(pid, &status, WNOHANG, &usage) != pid) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      if (ended >= 0) close(ended);
      if (!killLate) return std::nullopt;
      kill(pid, SIGKILL);
      // After SIGKILL a blocking wait4 reaps the child; status -1 then marks it as not ended in
      // time, reported as kNotEnded.
      wait4(pid, &status, 0, &usage);
      status = -1;
      break;
    }
    pollfd fd{ended, POLLIN, 0};
    // The time left is rounded down to whole milliseconds, so one is added to keep the poll from
    // ending before the deadline; no single poll lasts over a second.
    if (ended < 0 || poll(&fd, 1, static_cast<int>(std::min<long>(left.count() + 1, 1000))) < 0)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  if (ended >= 0 && status != -1) close(ended);
  if (used != nullptr) {
    used->peakKb = usage.ru_maxrss;
    // This is user plus system time: 1 s 200000 µs of user time and 50000 µs of system time give
    // 1000 + 250 = 1250 ms.
    used->cpuMs = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                  static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
  }
  return status == -1 ? kNotEnded : StatusOf(status);
}

}  // namespace

// Spawn is a temporary, so the parent's copies of the descriptors close at the end of this
// statement while the child keeps its own.
ChildProcess::ChildProcess(const std::vector<std::string>& argv, const Launch& how) {
  Launch unread = how;
  for (Stream* s : {&unread.out, &unread.err})
    if (s->kind == Stream::Capture) *s = Stream::Discarded();
  pid_ = Spawn(argv, unread).Start();
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)), status_(other.status_), used_(other.used_) {}

ChildProcess::~ChildProcess() { Stop(); }

double ChildProcess::CpuMsSoFar() const {
  double ns = 0;
  std::error_code ignored;  // a thread may end while we look
  // The first field of each thread's schedstat is its CPU time in nanoseconds. A PID of -1 names
  // no directory, so the error is ignored and the sum stays 0.
  for (const auto& task : std::filesystem::directory_iterator("/proc/" + std::to_string(pid_) + "/task", ignored)) {
    std::ifstream stat(task.path() / "schedstat");
    double run = 0;
    if (stat >> run) ns += run;
  }
  return ns / 1e6;
}

std::optional<int> ChildProcess::WaitForExit(std::chrono::milliseconds timeout) {
  return Wait(timeout, false);
}

std::optional<int> ChildProcess::Wait(std::chrono::milliseconds timeout, bool killLate) {
  if (pid_ <= 0) return std::nullopt;
  const std::optional<int> status = WaitUntil(pid_, std::chrono::steady_clock::now() + timeout, killLate, &used_);
  if (!status) return std::nullopt;
  status_ = *status;
  // Once reaped, the PID is forgotten, so later Stop calls return the stored status without
  // signalling.
  pid_ = -1;
  return status_;
}

int ChildProcess::Stop(int signal, std::chrono::milliseconds grace) {
  if (pid_ <= 0) return status_;
  kill(pid_, signal);
  // With killLate set, a program still running after `grace` is killed and reaped, and status_
  // becomes kNotEnded.
  Wait(grace, true);
  return status_;
}

Outcome RunProgram(const std::vector<std::string>& argv, Launch how, std::chrono::milliseconds timeout) {
  Outcome outcome;
  Spawn spawn(argv, how);
  const pid_t pid = spawn.Start();
  pollfd fds[2] = {{spawn.TakeOut(), POLLIN, 0}, {spawn.TakeErr(), POLLIN, 0}};
  std::string* into[2] = {&outcome.out, &outcome.err};
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  // Reading goes on until both streams reach end of file or the deadline passes. The child is
  // reaped only afterwards, so a child writing more than a pipe holds keeps running while the
  // parent reads.
  while (pid > 0 && (fds[0].fd >= 0 || fds[1].fd >= 0) && std::chrono::steady_clock::now() <= deadline) {
    if (poll(fds, 2, 200) <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buf[4096];
      const ssize_t n = read(fds[i].fd, buf, sizeof buf);
      if (n > 0) {
        into[i]->append(buf, static_cast<std::size_t>(n));
      } else {
        close(fds[i].fd);
        fds[i].fd = -1;  // poll passes over a negative descriptor
      }
    }
  }
  for (const pollfd& f : fds)
    if (f.fd >= 0) close(f.fd);
  // Because killLate is true, WaitUntil returns either the status or kNotEnded and never nothing,
  // so the dereference holds. When the start failed, the status stays kNotEnded.
  if (pid > 0) outcome.status = *WaitUntil(pid, deadline, true);
  return outcome;
}

int RunCommand(const std::vector<std::string>& argv) { return RunProgram(argv, {}).status; }

std::string CommandOutput(const std::vector<std::string>& argv) {
  Outcome o = RunProgram(argv);
  // Any nonzero status gives the empty string, even when the program printed something.
  return o.status == 0 ? o.out : std::string();
}

ForkedChild::ForkedChild(const std::function<std::string()>& body) {
  int channel[2];
  if (pipe2(channel, O_CLOEXEC) != 0) return;
  pid_ = fork();
  if (pid_ == 0) {
    close(channel[0]);
    std::string sent = "s";  // started, then the result
    if (write(channel[1], sent.data(), 1) != 1) _exit(1);
    sent = body();
    for (std::string_view rest = sent; !rest.empty();) {
      const ssize_t wrote = write(channel[1], rest.data(), rest.size());
      if (wrote <= 0) _exit(1);
      rest.remove_prefix(static_cast<std::size_t>(wrote));
    }
    // _exit, not exit, so the copy runs none of the test process's atexit handlers or stdio
    // flushes.
    _exit(0);
  }
  close(channel[1]);
  channel_ = channel[0];
  char byte = 0;
  // The constructor blocks on this one byte, so it returns only once the child has reached body. A
  // failed fork (pid -1) skips the read.
  started_ = pid_ > 0 && read(channel_, &byte, 1) == 1;
  if (started_) return;
  // A child that did not start is killed and reaped at once.
  Kill();
  Result();
}

ForkedChild::~ForkedChild() {
  // Kill comes before Result, so the destructor never waits on a body that does not return. After
  // an earlier Result() the PID is -1 and Kill does nothing.
  Kill();
  Result();
}

void ForkedChild::Kill() {
  if (pid_ > 0) kill(pid_, SIGKILL);
}

std::optional<std::string> ForkedChild::Result() {
  std::string sent;
  char chunk[4096];
  // The constructor already consumed the start byte, so what is read here is body's text. End of
  // file comes when the child's writing end closes at its exit, and EINTR is retried.
  for (ssize_t got; channel_ >= 0 && (got = read(channel_, chunk, sizeof chunk)) != 0;) {
    if (got > 0) sent.append(chunk, static_cast<std::size_t>(got));
    if (got < 0 && errno != EINTR) break;
  }
  if (channel_ >= 0) close(std::exchange(channel_, -1));
  int status = 0;
  const bool waited = pid_ > 0 && waitpid(std::exchange(pid_, -1), &status, 0) > 0;
  if (waited) status_ = StatusOf(status);
  // Only an exit status of 0 yields the text; a crash by SIGSEGV gives 139 and nothing. A second
  // call finds no PID to wait for and also gives nothing.
  if (!waited || status_ != 0) return std::nullopt;
  return sent;
}
