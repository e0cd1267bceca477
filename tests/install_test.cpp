// `cmake --install` of this build tree under a private folder, by DESTDIR or
// by the prefix alone, and packaging/uninstall taking it away again by the
// manifest the install wrote.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/support/debian_package.h"

namespace {

namespace fs = std::filesystem;

// The install's own component writes its own manifest, so the one of a real
// install from this tree (install_manifest.txt) is left as it was.
const fs::path kManifest = fs::path(BUILD_DIR) / "install_manifest_Unspecified.txt";

// Folders are left out, so an empty folder left behind never shows up here. The folder must exist,
// or the iterator throws.
std::set<fs::path> FilesUnder(const fs::path& folder) {
  std::set<fs::path> files;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (!entry.is_directory()) files.insert(entry.path());
  return files;
}

// Blank lines, such as one after a final newline, are dropped. A missing file gives an empty list.
std::vector<std::string> Lines(const fs::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file);
  for (std::string line; std::getline(in, line);)
    if (!line.empty()) lines.push_back(line);
  return lines;
}

// Each test gets its own fresh stage folder from mkdtemp and loses it in TearDown, so a failed
// install or uninstall cannot leak into the next test.
class InstallTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp rewrites the XXXXXX in place, so the template must be a writable array, not a string
    // literal.
    char tmpl[] = "/tmp/tonmesh-install-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    stage = tmpl;
  }
  void TearDown() override {
    // The error_code overload keeps TearDown from throwing when SetUp failed or the stage is
    // already gone.
    std::error_code ignored;
    fs::remove_all(stage, ignored);
  }

  // Both ways a packager or a user puts the files elsewhere.
  struct Where {
    const char* name;
    std::string destdir;  // empty: none
    std::string prefix;
  };
  // The DESTDIR way puts /opt/tonmesh under the stage. The prefix way has no DESTDIR and a prefix
  // inside the stage, so both land under the stage.
  std::vector<Where> Ways() const {
    return {{"DESTDIR", stage.string(), "/opt/tonmesh"}, {"prefix", "", (stage / "usr").string()}};
  }

  // DESTDIR is always set, even to empty. Installing only the Unspecified component is what writes
  // kManifest.
  static Outcome Install(const Where& where) {
    return RunTool({"env", "DESTDIR=" + where.destdir, CMAKE_COMMAND, "--install", BUILD_DIR, "--component",
                    "Unspecified", "--prefix", where.prefix});
  }
  // The same DESTDIR must be passed, because the manifest lists prefix paths without it.
  static Outcome Uninstall(const Where& where) {
    return RunTool({"env", "DESTDIR=" + where.destdir, UNINSTALL_SCRIPT, kManifest.string()});
  }

  fs::path stage;
};

TEST_F(InstallTest, TheManifestNamesEveryFileInstalled) {
  for (const Where& where : Ways()) {
    SCOPED_TRACE(where.name);
    const Outcome install = Install(where);
    ASSERT_EQ(install.status, 0) << install.out;
    std::set<fs::path> listed;
    for (const std::string& line : Lines(kManifest)) {
      // rfind at position 0 is a starts-with test.
      EXPECT_EQ(line.rfind(where.prefix + "/", 0), 0u) << line << " outside the prefix";
      // For example, the line /opt/tonmesh/bin/tonmesh becomes the stage plus that path. In the
      // prefix way the line is already the real path.
      listed.insert(where.destdir + line);
    }
    EXPECT_EQ(FilesUnder(stage), listed);
    EXPECT_TRUE(listed.count(where.destdir + where.prefix + "/bin/tonmesh")) << "no program";
    // Clearing here lets the second way's comparison see only its own files.
    fs::remove_all(stage / "opt");
    fs::remove_all(stage / "usr");
  }
}

TEST_F(InstallTest, UninstallLeavesNoFileAndNoFolderOfItsOwn) {
  for (const Where& where : Ways()) {
    SCOPED_TRACE(where.name);
    const Outcome install = Install(where);
    ASSERT_EQ(install.status, 0) << install.out;
    const fs::path doc = where.destdir + where.prefix + "/share/doc/tonmesh";
    // The folder must exist first, so its absence afterwards shows that uninstall removed it.
    ASSERT_TRUE(fs::is_directory(doc));
    const Outcome uninstall = Uninstall(where);
    EXPECT_EQ(uninstall.status, 0) << uninstall.out;
    EXPECT_EQ(FilesUnder(stage), std::set<fs::path>());
    EXPECT_FALSE(fs::exists(doc));
    // Folders other programs share, like share/applications, stay.
    EXPECT_TRUE(fs::is_directory(where.destdir + where.prefix + "/share/applications"));
  }
}

TEST_F(InstallTest, UninstallLeavesOtherFilesAndTheFoldersHoldingThem) {
  const Where where = Ways().front();
  const Outcome install = Install(where);
  ASSERT_EQ(install.status, 0) << install.out;
  const fs::path share = stage / "opt/tonmesh/share";
  const std::set<fs::path> others = {share / "applications/other.desktop", share / "doc/tonmesh/notes"};
  // These files sit inside folders the install created. Afterwards only they remain, so their
  // folders must have stayed.
  for (const fs::path& other : others) std::ofstream(other) << "another program's\n";
  const Outcome uninstall = Uninstall(where);
  EXPECT_EQ(uninstall.status, 0) << uninstall.out;
  EXPECT_EQ(FilesUnder(stage), others);
}

TEST_F(InstallTest, UninstallWithoutAManifestSaysSoAndFails) {
  // This manifest never exists in a fresh stage.
  const Outcome uninstall = RunTool({UNINSTALL_SCRIPT, (stage / "install_manifest.txt").string()});
  EXPECT_NE(uninstall.status, 0);
  EXPECT_NE(uninstall.out.find("nothing was installed from there"), std::string::npos) << uninstall.out;
}

}  // namespace
