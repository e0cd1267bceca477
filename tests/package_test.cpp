// The Debian package of this build tree: cpack makes it in a private folder,
// and what it holds is unpacked and checked with the tools a distribution uses.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/skipping.h"

namespace {

namespace fs = std::filesystem;

// A tool run to its end, with its stdout and stderr together in `out`.
Outcome RunTool(const std::vector<std::string>& argv) {
  return RunProgram(argv, {{}, Stream::Captured(), Stream::WithStdout()});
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
    ASSERT_EQ(made.status, 0) << made.out;
    ASSERT_FALSE(deb.empty()) << "cpack made no .deb:\n" << made.out;
  }

  static std::string Field(const std::string& name) {
    std::string value = RunTool({"dpkg-deb", "-f", deb.string(), name}).out;
    while (!value.empty() && value.back() == '\n') value.pop_back();
    return value;
  }

  static fs::path Installed(const std::string& path) { return folder / "root" / path; }

  static inline const std::vector<std::string> kTools = {"dpkg-deb", "dpkg-shlibdeps", "desktop-file-validate",
                                                         "appstreamcli", "man"};
  static inline fs::path folder;
  static inline fs::path deb;
  static inline Outcome made;
};

TEST_F(PackageTest, HoldsTheProgramItsDesktopFilesManualCopyrightAndChangelog) {
  const std::string list = RunTool({"dpkg-deb", "-c", deb.string()}).out;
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
  const Outcome desktop =
      RunTool({"desktop-file-validate", Installed("usr/share/applications/com.quarvel.Tonmesh.desktop").string()});
  EXPECT_EQ(desktop.status, 0) << desktop.out;
  EXPECT_EQ(desktop.out, "");

  const fs::path metainfo = Installed("usr/share/metainfo/com.quarvel.Tonmesh.metainfo.xml");
  const Outcome appstream = RunTool({"appstreamcli", "validate", "--no-net", metainfo.string()});
  EXPECT_EQ(appstream.status, 0) << appstream.out;
  EXPECT_NE(ReadFile(metainfo).find("<release version=\"" PROJECT_VERSION_TEXT "\""), std::string::npos);

  const Outcome manual =
      RunProgram({"man", "--warnings", "-l", Installed("usr/share/man/man1/tonmesh.1.gz").string()},
                 {{}, Stream::Discarded(), Stream::Captured()});
  EXPECT_EQ(manual.status, 0) << manual.err;
  EXPECT_EQ(manual.err, "") << "man's warnings";
}

TEST_F(PackageTest, ThePackagedProgramRuns) {
  const Outcome version = RunTool({Installed("usr/bin/tonmesh").string(), "--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "Quarvel Tonmesh v0.01\n");
}

}  // namespace
