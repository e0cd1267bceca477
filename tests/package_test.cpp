// The Debian package of this build tree, unpacked and checked with the tools
// a distribution uses for its files.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "startup/prog_ver.h"
#include "tests/support/debian_package.h"
#include "tests/support/file_text.h"
#include "tests/support/package_suite.h"
#include "tests/support/skipping.h"

namespace {

namespace fs = std::filesystem;

class PackageTest : public PackageSuite<PackageTest> {
 public:
  static std::string Field(const std::string& name) { return package->Field(name); }
  static fs::path Installed(const std::string& path) { return package->Installed(path); }

  static inline const std::vector<std::string> kTools = {"dpkg-deb", "dpkg-shlibdeps", "desktop-file-validate",
                                                         "appstreamcli", "man"};
};

TEST_F(PackageTest, HoldsTheProgramItsDesktopFilesManualCopyrightAndChangelog) {
  const std::string list = RunTool({"dpkg-deb", "-c", package->Deb().string()}).out;
  for (const char* path : {"./usr/bin/tonmesh", "./usr/share/applications/com.quarvel.Tonmesh.desktop",
                           "./usr/share/metainfo/com.quarvel.Tonmesh.metainfo.xml",
                           "./usr/share/man/man1/tonmesh.1.gz",
                           "./usr/share/icons/hicolor/scalable/apps/tonmesh.svg",
                           "./usr/share/doc/tonmesh/copyright", "./usr/share/doc/tonmesh/changelog.gz"})
    EXPECT_NE(list.find(std::string(" ") + path + "\n"), std::string::npos) << path << " missing from\n" << list;
  EXPECT_EQ(FileText(Installed("usr/share/doc/tonmesh/copyright")), FileText(LICENSE_FILE));
}

// Beside the SVG, for menus and docks that draw no SVG: a PNG image in each
// size folder of the icon theme, as large as its folder says.
TEST_F(PackageTest, HoldsTheIconAsPngImagesOfTheThemesSizes) {
  for (const int size : {16, 32, 48, 64, 128, 256}) {
    SCOPED_TRACE(size);
    const std::string folder = std::to_string(size) + "x" + std::to_string(size);
    const std::string png = FileText(Installed("usr/share/icons/hicolor/" + folder + "/apps/tonmesh.png"));
    ASSERT_GE(png.size(), 24u) << "no image in " << folder;
    EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
    // The header chunk comes first: its width and height, big-endian, at bytes 16 and 20.
    const auto bigEndian = [&png](std::size_t at) {
      std::uint32_t value = 0;
      for (std::size_t i = at; i < at + 4; ++i) value = value << 8 | static_cast<unsigned char>(png[i]);
      return value;
    };
    EXPECT_EQ(png.substr(12, 4), "IHDR");
    EXPECT_EQ(bigEndian(16), static_cast<std::uint32_t>(size));
    EXPECT_EQ(bigEndian(20), static_cast<std::uint32_t>(size));
  }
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
  EXPECT_NE(FileText(metainfo).find("<release version=\"" PROJECT_VERSION_TEXT "\""), std::string::npos);

  const Outcome manual =
      RunTool({"man", "--warnings", "-l", Installed("usr/share/man/man1/tonmesh.1.gz").string()}, "/dev/null");
  EXPECT_EQ(manual.status, 0) << manual.out;
  EXPECT_EQ(manual.out, "") << "man's warnings";
}

TEST_F(PackageTest, ThePackagedProgramRuns) {
  const Outcome version = RunTool({Installed("usr/bin/tonmesh").string(), "--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "Quarvel Tonmesh v" + ProgVer() + "\n");
}

}  // namespace
