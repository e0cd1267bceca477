#include "tests/support/debian_package.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

namespace fs = std::filesystem;

ToolResult RunTool(const std::vector<std::string>& argv, const std::string& stdoutFile) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    const int devnull = open("/dev/null", O_RDONLY);
    dup2(devnull, STDIN_FILENO);
    dup2(stdoutFile.empty() ? fds[1] : open(stdoutFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), STDOUT_FILENO);
    dup2(fds[1], STDERR_FILENO);
    close(fds[0]);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(fds[1]);
  ToolResult r;
  char buf[4096];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) r.output.append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
  return r;
}

DebianPackage::DebianPackage(const std::string& cpackCommand, const std::string& cpackConfig) {
  char tmpl[] = "/tmp/tonmesh-package-XXXXXX";
  if (mkdtemp(tmpl) == nullptr) return;
  folder_ = tmpl;
  made_ = RunTool({cpackCommand, "-G", "DEB", "--config", cpackConfig, "-B", folder_.string()});
  for (const auto& entry : fs::directory_iterator(folder_))
    if (entry.path().extension() == ".deb") deb_ = entry.path();
  if (!deb_.empty()) RunTool({"dpkg-deb", "-x", deb_.string(), (folder_ / "root").string()});
}

DebianPackage::~DebianPackage() {
  std::error_code ignored;
  if (!folder_.empty()) fs::remove_all(folder_, ignored);
}

std::string DebianPackage::Field(const std::string& name) const {
  std::string value = RunTool({"dpkg-deb", "-f", deb_.string(), name}).output;
  while (!value.empty() && value.back() == '\n') value.pop_back();
  return value;
}
