// The Debian package of this build tree: cpack makes it in a private folder,
// and what it holds is unpacked and checked with the tools a distribution uses.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/skipping.h"

namespace {

namespace fs = std::filesystem;

struct Result {
  int status = -1;
  std::string output;  // stdout and stderr together
};

Result RunTool(const std::vector<std::string>& argv, const std::string& stdoutFile = "") {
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
  Result r;
  char buf[4096];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) r.output.append(buf, static_cast<std::size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (WIFEXITED(status)) r.status = WEXITSTATUS(status);
  return r;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// One package made once for all the tests here.
class PackageTest : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!MissingPrograms(kTools).empty()) return;
    char tmpl[] = "/tmp/tonmesh-package-XXXXXX";
    folder = mkdtemp(tmpl);
    made = RunTool({CPACK_COMMAND, "-G", "DEB", "--config", CPACK_CONFIG, "-B", folder.string()});
    for (const auto& entry : fs::directory_iterator(folder))
      if (entry.path().extension() == ".deb") deb = entry.path();
    if (!deb.empty()) RunTool({"dpkg-deb", "-x", deb.string(), (folder / "root").string()});
  }
  static void TearDownTestSuite() {
    std::error_code ignored;
    if (!folder.empty()) fs::remove_all(folder, ignored);
  }

  void SetUp() override {
    if (const std::string missing = MissingPrograms(kTools); !missing.empty()) GTEST_SKIP() << missing;
    ASSERT_EQ(made.status, 0) << made.output;
    ASSERT_FALSE(deb.empty()) << "cpack made no .deb:\n" << made.output;
  }

  static std::string Field(const std::string& name) {
    std::string value = RunTool({"dpkg-deb", "-f", deb.string(), name}).output;
    while (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
  }

  static fs::path Installed(const std::string& path) { return folder / "root" / path; }

  static inline const std::vector<std::string> kTools = {"dpkg-deb", "dpkg-shlibdeps", "desktop-file-validate",
                                                         "appstreamcli", "man"};
  static inline fs::path folder;
  static inline fs::path deb;
  static inline Result made;
};

TEST_F(PackageTest, HoldsTheProgramItsDesktopFilesManualCopyrightAndChangelog) {
  const std::string list = RunTool({"dpkg-deb", "-c", deb.string()}).output;
  for (const char* path : {"./usr/bin/tonmesh", "./usr/share/applications/com.quarvel.Tonmesh.desktop",
                           "./usr/share/metainfo/com.quarvel.Tonmesh.metainfo.xml",
                           "./usr/share/man/man1/tonmesh.1.gz",
                           "./usr/share/icons/hicolor/scalable/apps/tonmesh.svg",
                           "./usr/share/doc/tonmesh/copyright", "./usr/share/doc/tonmesh/changelog.gz"})
    EXPECT_NE(list.find(std::string(" ") + path + "\n"), std::string::npos) << path << " missing from\n" << list;
  EXPECT_EQ(ReadFile(Installed("usr/share/doc/tonmesh/copyright")), ReadFile(LICENSE_FILE));
}

TEST_F(PackageTest, NamesItsVersionSectionAndWhatItNeeds) {
  EXPECT_EQ(Field("Package"), "tonmesh");
  EXPECT_EQ(Field("Version"), PROJECT_VERSION_TEXT);
  EXPECT_EQ(Field("Section"), "sound");
  const std::string depends = Field("Depends");
  EXPECT_NE(depends.find("libpulse0"), std::string::npos) << depends;
  // The window icon's images are ready pixels: no SVG library at run time.
  EXPECT_EQ(depends.find("libqt6svg6"), std::string::npos) << depends;
  // Found by the scan of the binary's libraries, not written by hand.
  EXPECT_NE(depends.find("libqt6widgets6"), std::string::npos) << depends;
  EXPECT_NE(Field("Recommends").find("fonts-wine"), std::string::npos);
  EXPECT_NE(Field("Maintainer"), "");
  EXPECT_NE(Field("Description"), "");
}

TEST_F(PackageTest, ItsDesktopEntryMetadataAndManualPassTheirValidators) {
  const Result desktop =
      RunTool({"desktop-file-validate", Installed("usr/share/applications/com.quarvel.Tonmesh.desktop").string()});
  EXPECT_EQ(desktop.status, 0) << desktop.output;
  EXPECT_EQ(desktop.output, "");

  const fs::path metainfo = Installed("usr/share/metainfo/com.quarvel.Tonmesh.metainfo.xml");
  const Result appstream = RunTool({"appstreamcli", "validate", "--no-net", metainfo.string()});
  EXPECT_EQ(appstream.status, 0) << appstream.output;
  EXPECT_NE(ReadFile(metainfo).find("<release version=\"" PROJECT_VERSION_TEXT "\""), std::string::npos);

  const Result manual =
      RunTool({"man", "--warnings", "-l", Installed("usr/share/man/man1/tonmesh.1.gz").string()}, "/dev/null");
  EXPECT_EQ(manual.status, 0) << manual.output;
  EXPECT_EQ(manual.output, "") << "man's warnings";
}

TEST_F(PackageTest, ThePackagedProgramRuns) {
  const Result version = RunTool({Installed("usr/bin/tonmesh").string(), "--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.output, "Quarvel Tonmesh v0.01\n");
}

}  // namespace
