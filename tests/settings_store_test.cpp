// The settings store on real files, with QSettings as an independent reader
// and writer: what either writes reads the same in the other, and a save
// changes nothing but our keys' lines, or nothing at all when it fails.
#include "platform/system/settings_store.h"

#include <QSettings>
#include <QString>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/system/ini_replacement.h"
#include "platform/system/ini_section.h"
#include "tests/support/child_process.h"
#include "tests/support/file_text.h"
#include "tests/support/temp_config.h"

namespace {

namespace fs = std::filesystem;

constexpr const char* kApp = "Quarvel";
constexpr const char* kSection = "Tonmesh";

// The text the store reads for one of the three keys the tests save.
std::optional<std::string> Stored(const std::string& key) {
  const StoredSettings s = LoadSettings(kApp, kSection);
  return std::map<std::string, std::optional<std::string>>{
      {"WinTop", s.WinTop}, {"WinLeft", s.WinLeft}, {"Frequency", s.Frequency}}.at(key);
}

bool SaveThree(const std::string& top, const std::string& left, const std::string& frequency) {
  return SaveSettings(kApp, kSection, {.WinTop = top, .WinLeft = left, .Frequency = frequency});
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

QString Q(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

// Shows control characters and other bytes, so a failing case can be read.
std::string Visible(const std::string& bytes) {
  std::string out;
  for (const unsigned char c : bytes) {
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    }
  }
  return out;
}

// QSettings as the independent party. Each file it touches is new, so that
// its cache of files (path, size and time) never answers in its place.
class QtSettingsOracle {
 public:
  explicit QtSettingsOracle(std::string folder) : folder_(std::move(folder)) {}

  // The text QSettings gives for `key` in a file holding `bytes`; nothing when it gives no value.
  std::optional<std::string> Read(const std::string& bytes, const std::string& key) {
    const std::string path = NewPath();
    WriteFile(path, bytes);
    const QVariant value = QSettings(Q(path), QSettings::IniFormat).value(Q(key));
    if (!value.isValid()) return std::nullopt;
    return value.toString().toStdString();
  }

  // Every key QSettings finds in a file holding `bytes`, with its text, but
  // for the three of ours.
  std::map<std::string, std::string> Others(const std::string& bytes) {
    const std::string path = NewPath();
    WriteFile(path, bytes);
    QSettings settings(Q(path), QSettings::IniFormat);
    std::map<std::string, std::string> others;
    for (const QString& key : settings.allKeys()) {
      if (key == "Tonmesh/WinTop" || key == "Tonmesh/WinLeft" || key == "Tonmesh/Frequency") continue;
      others[key.toStdString()] = settings.value(key).toString().toStdString();
    }
    return others;
  }

  // The file QSettings writes for `values` (key, text) on its own.
  std::string Write(const std::vector<std::pair<std::string, std::string>>& values) {
    const std::string path = NewPath();
    {
      QSettings settings(Q(path), QSettings::IniFormat);
      for (const auto& [key, value] : values) settings.setValue(Q(key), Q(value));
    }
    return FileText(path);
  }

 private:
  std::string NewPath() { return folder_ + "/oracle-" + std::to_string(++count_) + ".ini"; }

  std::string folder_;
  int count_ = 0;
};

// What the store writes on stderr while it lives.
class CapturedStderr {
 public:
  explicit CapturedStderr(std::string path) : path_(std::move(path)) {
    std::fflush(stderr);
    saved_ = dup(2);
    const int fd = open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    dup2(fd, 2);
    close(fd);
  }
  ~CapturedStderr() { Restore(); }
  std::string Take() {
    Restore();
    return FileText(path_);
  }

 private:
  void Restore() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    dup2(saved_, 2);
    close(saved_);
    saved_ = -1;
  }
  std::string path_;
  int saved_ = -1;
};

class SettingsStoreTest : public testing::Test {
 protected:
  void SetUp() override {
    oracleFolder_ = config.Folder() + "/oracle";
    fs::create_directory(oracleFolder_);
  }
  std::string Get(const std::string& key, const std::string& fallback = "fallback") {
    return Stored(key).value_or(fallback);
  }

  TempConfig config;
  std::string oracleFolder_;
  QtSettingsOracle qt{config.Folder() + "/oracle"};
};

// Texts the program writes (numbers, a position with a decimal comma, an
// empty box) and texts that need QSettings' quoting and escapes.
const std::vector<std::string>& Texts() {
  static const std::vector<std::string> texts = {
      "12,5", "-8", "", "1000", "12.5", "440", " leading space", "trailing space ", "  ", "a;b", "x=y", ",",
      "a,b", "say \"hi\"", "back\\slash", "tab\there", "two\nlines", "cr\r", std::string("nul\0inside", 10),
      "\x01" "1 after a control", std::string("\0" "12", 3), "\x1f" "f", "@at", "@@twice", "@Invalid()",
      "@ByteArray(x)", "@String(x)", "@Variant(x)", "\xC3\xA9t\xC3\xA9", "\xE2\x82\xAC 5", "\xF0\x9F\x98\x80",
      "\x7F", "[Tonmesh]", "; comment", "100\\", "\"quoted\""};
  return texts;
}

TEST_F(SettingsStoreTest, TextsRoundTripAndReadTheSameInQSettingsBothWays) {
  for (const std::string& text : Texts()) {
    SCOPED_TRACE(Visible(text));
    fs::remove(config.File());
    ASSERT_TRUE(SaveThree(text, text, text));
    EXPECT_EQ(Get("Frequency"), text);
    // A file of ours reads the same in QSettings, and is the very file it writes.
    const std::string ours = config.Read();
    EXPECT_EQ(qt.Read(ours, "Tonmesh/WinLeft"), text);
    const std::string theirs = qt.Write({{"Tonmesh/WinTop", text}, {"Tonmesh/WinLeft", text}, {"Tonmesh/Frequency", text}});
    EXPECT_EQ(Visible(ours), Visible(theirs));
    // A file of QSettings' reads the same here.
    config.Write(qt.Write({{"Tonmesh/WinLeft", text}, {"Other/WinLeft", "other"}}));
    EXPECT_EQ(Get("WinLeft"), text);
    // ... and so does one where our keys were changed in place.
    config.Write(qt.Write({{"Tonmesh/WinLeft", "old"}, {"Tonmesh/Frequency", "old"}, {"Other/Frequency", "x"}}));
    ASSERT_TRUE(SaveThree("1", text, "2"));
    EXPECT_EQ(qt.Read(config.Read(), "Tonmesh/WinLeft"), text);
    EXPECT_EQ(qt.Read(config.Read(), "Other/Frequency"), "x");
  }
}

// Files QSettings writes, and hand edits it reads the same way. (Its rules
// for what it never writes, such as lists, lines continued after a backslash
// or quotes across lines, are not followed.)
TEST_F(SettingsStoreTest, HandWrittenFilesReadAsInQSettings) {
  const std::string longLine = "x=" + std::string(150000, 'y') + "\n";
  const std::vector<std::pair<const char*, std::string>> files = {
      {"no file at all", ""},
      {"a later section wins", "[Tonmesh]\nWinTop=1\n[Other]\na=b\n[Tonmesh]\nWinTop=2\n"},
      {"a later key wins", "[Tonmesh]\nWinTop=1\nWinTop=2\n"},
      {"a quoted comma", "[Tonmesh]\nWinTop=\"12,5\"\n"},
      {"an empty value", "[Tonmesh]\nWinTop=\n"},
      {"spaces around key and value", "  [  Tonmesh  ]  trailing\n \t WinTop \t =  5 \t\n"},
      {"a comment after the value", "[Tonmesh]\nWinTop=5 ; note\n"},
      {"a comment line", "[Tonmesh]\n; WinTop=1\nWinTop=2\n"},
      {"'#' starts no comment", "[Tonmesh]\n#WinTop=1\nWinTop=2\n"},
      {"a line without '='", "[Tonmesh]\njunk\nWinTop=4\n"},
      {"a header without ']'", "[Tonmesh\nWinTop=4\n"},
      {"another case is another section", "[tonmesh]\nWinTop=5\n"},
      {"[General] holds no section", "[General]\nTonmesh\\WinTop=7\n"},
      {"ends of line as CR", "[Tonmesh]\rWinTop=5\r"},
      {"ends of line as CR LF", "[Tonmesh]\r\nWinTop=5\r\n"},
      {"no end of line at the end", "[Tonmesh]\nWinTop=5"},
      {"quotes in part", "[Tonmesh]\nWinTop= \"a\" b \n"},
      {"named escapes", "[Tonmesh]\nWinTop=\\a\\b\\f\\n\\r\\t\\v\\\"\\?\\'\\\\\n"},
      {"hex and octal escapes", "[Tonmesh]\nWinTop=\\x41\\101\\x1\\x41\\0\n"},
      {"escapes that wrap at 16 bits", "[Tonmesh]\nWinTop=\\777777 \\x12345\n"},
      {"unknown escapes are dropped", "[Tonmesh]\nWinTop=\\q\\8\n"},
      {"an escape at the end keeps spaces", "[Tonmesh]\nWinTop=a \\"},
      {"\\x at the end", "[Tonmesh]\nWinTop=a\\x"},
      {"\\x without digits", "[Tonmesh]\nWinTop=a\\xg"},
      {"escaped spaces stay", "[Tonmesh]\nWinTop=a\\x20 \n"},
      {"@@ stands for @", "[Tonmesh]\nWinTop=@@abc\n"},
      {"a lone @", "[Tonmesh]\nWinTop=@abc\n"},
      {"NUL bytes in another section", std::string("[Other]\nx=a\0\0b\n[Tonmesh]\nWinTop=5\n", 34)},
      {"binary garbage", "\x01\x02 not an ini file [[[ \n====\n"},
      {"lines longer than the buffer", "[Other]\n" + longLine + "[Tonmesh]\nWinTop=" + std::string(60000, 'z') + "\n"},
  };
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    if (bytes.empty()) {
      fs::remove(config.File());
    } else {
      config.Write(bytes);
    }
    EXPECT_EQ(Visible(Get("WinTop")), Visible(qt.Read(bytes, "Tonmesh/WinTop").value_or("fallback")));
  }
}

TEST_F(SettingsStoreTest, ALaterSectionOrKeyWinsAndAFileIsReadAfreshEachTime) {
  config.Write("[Tonmesh]\nWinTop=1\nWinTop=2\n[Other]\nWinTop=3\n[Tonmesh]\nWinLeft=4\n");
  EXPECT_EQ(Get("WinTop"), "2");
  EXPECT_EQ(Get("WinLeft"), "4");
  config.Write("[Tonmesh]\nWinTop=5\n[Tonmesh]\nWinTop=6\n");
  EXPECT_EQ(Get("WinTop"), "6");
  EXPECT_EQ(Get("WinLeft"), "fallback");
}

// The file before a save of WinTop=100, WinLeft=12,5 and Frequency=440, and after.
struct Rewrite {
  const char* name;
  std::string before;
  std::string after;
};

TEST_F(SettingsStoreTest, ASaveChangesOurLinesInPlaceAndKeepsEveryOtherByte) {
  const std::string bigOther = "[Other]\n" + std::string(300000, 'q') + "=1\nno equals sign " + std::string(100000, 'r') + "\n";
  const Rewrite cases[] = {
      {"keys replaced in place, the rest untouched",
       "; the maker's file\n[Other]\nk=v\nno equals sign here\n%41%20b=\"x, y\"\n\n"
       "[Tonmesh]\nWinLeft=1\r\nExtra = x ; note\nWinTop=2 ; note\n\n[Last]\nFrequency=3\n",
       "; the maker's file\n[Other]\nk=v\nno equals sign here\n%41%20b=\"x, y\"\n\n"
       "[Tonmesh]\nWinLeft=\"12,5\"\r\nExtra = x ; note\nWinTop=100\nFrequency=440\n\n[Last]\nFrequency=3\n"},
      {"missing keys after the section's last line",
       "[Tonmesh]\nWinTop=1\n; a trailing comment\n\n[Other]\nx=1\n",
       "[Tonmesh]\nWinTop=100\nFrequency=440\nWinLeft=\"12,5\"\n; a trailing comment\n\n[Other]\nx=1\n"},
      {"no section: a new one at the end", "[Other]\nx=1",
       "[Other]\nx=1\n\n[Tonmesh]\nFrequency=440\nWinLeft=\"12,5\"\nWinTop=100\n"},
      {"an empty file", "", "[Tonmesh]\nFrequency=440\nWinLeft=\"12,5\"\nWinTop=100\n"},
      {"a header at the very end", "[Tonmesh]", "[Tonmesh]\nFrequency=440\nWinLeft=\"12,5\"\nWinTop=100\n"},
      {"every appearance of the section",
       "[Tonmesh]\nWinTop=1\n[Other]\n[Tonmesh]\nWinTop=2\nWinLeft=3\n",
       "[Tonmesh]\nWinTop=100\nFrequency=440\nWinLeft=\"12,5\"\n[Other]\n[Tonmesh]\nWinTop=100\nWinLeft=\"12,5\"\n"},
      {"CR LF ends of line", "[Tonmesh]\r\nWinTop=1\r\n",
       "[Tonmesh]\r\nWinTop=100\r\nFrequency=440\r\nWinLeft=\"12,5\"\r\n"},
      {"[General] keys stay", "[General]\nTonmesh\\WinTop=7\n",
       "[General]\nTonmesh\\WinTop=7\n\n[Tonmesh]\nFrequency=440\nWinLeft=\"12,5\"\nWinTop=100\n"},
      {"long lines of another section", bigOther + "[Tonmesh]\nWinTop=1\n",
       bigOther + "[Tonmesh]\nWinTop=100\nFrequency=440\nWinLeft=\"12,5\"\n"},
  };
  for (const Rewrite& c : cases) {
    SCOPED_TRACE(c.name);
    config.Write(c.before);
    ASSERT_TRUE(SaveThree("100", "12,5", "440"));
    const std::string after = config.Read();
    EXPECT_EQ(after.size(), c.after.size());
    if (after.size() < 1000) {
      EXPECT_EQ(Visible(after), Visible(c.after));
    } else {
      EXPECT_TRUE(after == c.after);
    }
    EXPECT_EQ(qt.Read(after, "Tonmesh/WinLeft"), "12,5");
    EXPECT_EQ(qt.Read(after, "Tonmesh/Frequency"), "440");
    EXPECT_EQ(qt.Read(after, "Tonmesh/WinTop"), "100");
    EXPECT_EQ(qt.Others(after), qt.Others(c.before));
  }
}

// No QSettings write leaves a quote open; one left open by hand ends at its
// line, so the sections after it stay, whatever QSettings makes of them.
TEST_F(SettingsStoreTest, AQuoteLeftOpenInOurSectionEndsAtItsLine) {
  struct OpenQuote {
    const char* name;
    std::string before;
    std::string frequency;  // read from `before`
    std::string after;      // after a save of WinTop=100, WinLeft=12,5 and Frequency=440
  };
  const OpenQuote cases[] = {
      {"our key's quote left open", "[Tonmesh]\nFrequency=\"440\n[OtherApp]\na=1\n\n[Third]\nb=\"2\"\n", "440",
       "[Tonmesh]\nFrequency=440\nWinLeft=\"12,5\"\nWinTop=100\n[OtherApp]\na=1\n\n[Third]\nb=\"2\"\n"},
      {"another key's quote left open", "[Tonmesh]\nExtra=\"x\r\n[OtherApp]\r\nFrequency=1\r\n", "fallback",
       "[Tonmesh]\nExtra=\"x\r\nFrequency=440\r\nWinLeft=\"12,5\"\r\nWinTop=100\r\n[OtherApp]\r\nFrequency=1\r\n"},
  };
  for (const OpenQuote& c : cases) {
    SCOPED_TRACE(c.name);
    config.Write(c.before);
    EXPECT_EQ(Get("Frequency"), c.frequency);
    ASSERT_TRUE(SaveThree("100", "12,5", "440"));
    EXPECT_EQ(Visible(config.Read()), Visible(c.after));
  }
}

// The resident memory a child process gains while it runs `body`, in KiB;
// -1 when `body` returns false.
long MemoryGainedKiB(const std::function<bool()>& body) {
  const std::optional<std::string> gained = ForkedChild([&] {
    auto status = [](const char* field) {
      std::ifstream in("/proc/self/status");
      for (std::string line; std::getline(in, line);) {
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
      }
      return -1L;
    };
    const long before = status("VmRSS:");
    return std::to_string(body() ? status("VmHWM:") - before : -1);
  }).Result();
  return gained ? std::stol(*gained) : -1;
}

// A line of our keys longer than the bound (64 KiB) reads as garbled, and so as missing;
// neither a read nor a save holds it, however long it is.
TEST_F(SettingsStoreTest, AValueTooLongReadsAsMissingInLittleMemory) {
  struct Long {
    const char* name;
    std::string before;  // then `length` sevens and `end`
    std::size_t length;
    std::string end;
    std::string after;  // after a save of WinTop=100, WinLeft=12,5 and Frequency=440
  };
  const Long cases[] = {
      {"a line of 100 MB", "[Tonmesh]\nWinLeft=5\nWinTop=", 100'000'000, "\n[Other]\nx=1\n",
       "[Tonmesh]\nWinLeft=\"12,5\"\nWinTop=100\nFrequency=440\n[Other]\nx=1\n"},
      {"a quote open for 100 MB to the end", "[Tonmesh]\nWinLeft=5\nWinTop=\"", 100'000'000, "",
       "[Tonmesh]\nWinLeft=\"12,5\"\nWinTop=100\nFrequency=440\n"},
      {"a value of the bound", "[Tonmesh]\nWinLeft=5\nWinTop=", kIniLineBound, "\r\n",
       "[Tonmesh]\nWinLeft=\"12,5\"\nWinTop=100\r\nFrequency=440\r\n"},
  };
  const std::string sevens(1 << 20, '7');
  for (const Long& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::ofstream out(config.File(), std::ios::binary | std::ios::trunc);
      out << c.before;
      for (std::size_t left = c.length; left > 0; left -= std::min(left, sevens.size()))
        out.write(sevens.data(), static_cast<std::streamsize>(std::min(left, sevens.size())));
      out << c.end;
    }
    const long kib = MemoryGainedKiB([&] {
      return Get("WinTop") == "fallback" && Get("WinLeft") == "5" && SaveThree("100", "12,5", "440");
    });
    EXPECT_GE(kib, 0) << "the value was read, or the save failed";
    EXPECT_LT(kib, 16 * 1024);
    EXPECT_EQ(Visible(config.Read()), Visible(c.after));
  }
}

TEST_F(SettingsStoreTest, TheFolderIsMadeForTheUserAloneAndTheFileKeepsItsPermissions) {
  const std::string folder = config.Folder() + "/not/yet";
  setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
  EXPECT_EQ(Get("WinTop"), "fallback");
  ASSERT_TRUE(SaveThree("1", "2", "3"));
  EXPECT_EQ(Get("Frequency"), "3");
  struct stat status {};
  for (const std::string& made : {config.Folder() + "/not", folder}) {
    ASSERT_EQ(stat(made.c_str(), &status), 0) << made;
    EXPECT_EQ(status.st_mode & 07777, 0700u) << made;
  }
  const std::string file = folder + "/Quarvel.ini";
  ASSERT_EQ(stat(file.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0600u);
  chmod(file.c_str(), 0640);
  ASSERT_TRUE(SaveThree("4", "5", "6"));
  ASSERT_EQ(stat(file.c_str(), &status), 0);
  EXPECT_EQ(status.st_mode & 07777, 0640u);
  EXPECT_EQ(Get("WinTop"), "4");

  // A relative XDG_CONFIG_HOME is ignored: HOME's .config is used.
  setenv("HOME", config.Folder().c_str(), 1);
  setenv("XDG_CONFIG_HOME", "relative", 1);
  ASSERT_TRUE(SaveThree("7", "8", "9"));
  EXPECT_EQ(qt.Read(FileText(config.Folder() + "/.config/Quarvel.ini"), "Tonmesh/Frequency"), "9");
}

TEST_F(SettingsStoreTest, ASymbolicLinkStaysAndItsTargetIsReplaced) {
  const std::string target = config.Folder() + "/kept-elsewhere.ini";
  WriteFile(target, "[Other]\nx=1\n");
  fs::create_symlink(target, config.File());
  ASSERT_TRUE(SaveThree("1", "2", "3"));
  EXPECT_TRUE(fs::is_symlink(config.File()));
  EXPECT_EQ(FileText(target), "[Other]\nx=1\n\n[Tonmesh]\nFrequency=3\nWinLeft=2\nWinTop=1\n");
}

TEST_F(SettingsStoreTest, TwoSavesOfTheSameSizeWithinOneTimestampReadBackTheSecond) {
  // Saved by this store, or written by another program (QSettings here).
  const std::function<void(const std::string&)> writers[] = {
      [&](const std::string& frequency) { ASSERT_TRUE(SaveThree("1", "2", frequency)); },
      [&](const std::string& frequency) {
        config.Write(qt.Write({{"Tonmesh/WinTop", "1"}, {"Tonmesh/Frequency", frequency}}));
      }};
  const std::pair<const char*, const char*> saves[] = {{"440.5", "441.5"}, {"441.5", "440.5"}, {"12,5", "13,5"}};
  for (const auto& save : writers) {
    for (const auto& [first, second] : saves) {
      SCOPED_TRACE(second);
      save(first);
      EXPECT_EQ(Get("Frequency"), first);
      struct stat before {};
      ASSERT_EQ(stat(config.File().c_str(), &before), 0);
      save(second);
      // The same size and the very same time stamp, as two quick saves may leave.
      const timespec times[2] = {before.st_atim, before.st_mtim};
      ASSERT_EQ(utimensat(AT_FDCWD, config.File().c_str(), times, 0), 0);
      struct stat after {};
      ASSERT_EQ(stat(config.File().c_str(), &after), 0);
      ASSERT_EQ(after.st_size, before.st_size);
      EXPECT_EQ(Get("Frequency"), second);
    }
  }
}

TEST_F(SettingsStoreTest, WhatIsNoFileReadsAsMissingAndIsNotReplaced) {
  // A folder in the file's place.
  fs::create_directory(config.File());
  EXPECT_EQ(Get("WinTop"), "fallback");
  CapturedStderr folderErr(config.Folder() + "/stderr-folder");
  EXPECT_FALSE(SaveThree("1", "2", "3"));
  EXPECT_EQ(folderErr.Take(), "tonmesh: cannot save the settings in " + config.File() + ": Is a directory\n");
  EXPECT_TRUE(fs::is_directory(config.File()));
  fs::remove(config.File());
  // A pipe in its place is neither waited on nor replaced.
  ASSERT_EQ(mkfifo(config.File().c_str(), 0600), 0);
  EXPECT_EQ(Get("WinTop"), "fallback");
  CapturedStderr pipeErr(config.Folder() + "/stderr-pipe");
  EXPECT_FALSE(SaveThree("1", "2", "3"));
  EXPECT_EQ(pipeErr.Take(),
            "tonmesh: cannot save the settings in " + config.File() + ": it is not a regular file\n");
  EXPECT_TRUE(fs::is_fifo(config.File()));
  // A file where the folder should be.
  fs::remove(config.File());
  const std::string blocked = config.Folder() + "/blocked";
  WriteFile(blocked, "x");
  setenv("XDG_CONFIG_HOME", (blocked + "/config").c_str(), 1);
  CapturedStderr blockedErr(config.Folder() + "/stderr-blocked");
  EXPECT_FALSE(SaveThree("1", "2", "3"));
  EXPECT_EQ(blockedErr.Take(),
            "tonmesh: cannot save the settings in " + blocked + "/config/Quarvel.ini: Not a directory\n");
  EXPECT_EQ(FileText(blocked), "x");
  // Nothing left over anywhere.
  std::vector<std::string> left;
  for (const auto& entry : fs::directory_iterator(config.Folder())) left.push_back(entry.path().filename());
  std::sort(left.begin(), left.end());
  EXPECT_EQ(left, (std::vector<std::string>{"blocked", "oracle", "stderr-blocked", "stderr-folder", "stderr-pipe"}));
}

// What the save finds in the file's place, and what it leaves there.
struct Found {
  const char* name;
  std::function<void(const std::string& folder)> make;  // in a fresh folder; the file is folder/Quarvel.ini
  const char* said;                                     // the line on stderr after the file's path, "" when saved
  std::function<void(const std::string& folder)> check;
};

TEST_F(SettingsStoreTest, WhatTheSaveFindsIsRespected) {
  const std::string old = "[Tonmesh]\nWinTop=5\n";
  const std::string saved = "[Tonmesh]\nFrequency=3\nWinLeft=2\nWinTop=1\n";
  auto mode = [](const std::string& path) {
    struct stat status {};
    return stat(path.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
  };
  const Found cases[] = {
      {"a file nobody may write, which root could",
       [&](const std::string& f) {
         WriteFile(f + "/Quarvel.ini", old);
         chmod((f + "/Quarvel.ini").c_str(), 0444);
       },
       ": Permission denied\n",
       [&](const std::string& f) {
         EXPECT_EQ(FileText(f + "/Quarvel.ini"), old);
         EXPECT_EQ(mode(f + "/Quarvel.ini"), 0444u);
       }},
      {"a link to a file nobody may write",
       [&](const std::string& f) {
         WriteFile(f + "/target.ini", old);
         chmod((f + "/target.ini").c_str(), 0400);
         fs::create_symlink("target.ini", f + "/Quarvel.ini");
       },
       ": Permission denied\n",
       [&](const std::string& f) {
         EXPECT_TRUE(fs::is_symlink(f + "/Quarvel.ini"));
         EXPECT_EQ(FileText(f + "/target.ini"), old);
       }},
      {"a link to no file yet",
       [&](const std::string& f) { fs::create_symlink(f + "/target.ini", f + "/Quarvel.ini"); }, "",
       [&](const std::string& f) {
         EXPECT_TRUE(fs::is_symlink(f + "/Quarvel.ini"));
         EXPECT_EQ(FileText(f + "/target.ini"), saved);
         EXPECT_EQ(mode(f + "/target.ini"), 0600u);
       }},
      {"a relative link to a link to no file yet",
       [&](const std::string& f) {
         fs::create_directory(f + "/sub");
         fs::create_symlink("sub/second.ini", f + "/Quarvel.ini");
         fs::create_symlink("../target.ini", f + "/sub/second.ini");
       },
       "",
       [&](const std::string& f) {
         EXPECT_TRUE(fs::is_symlink(f + "/Quarvel.ini"));
         EXPECT_TRUE(fs::is_symlink(f + "/sub/second.ini"));
         EXPECT_EQ(FileText(f + "/target.ini"), saved);
       }},
      {"a link into a missing folder",
       [&](const std::string& f) { fs::create_symlink(f + "/missing/target.ini", f + "/Quarvel.ini"); },
       ": No such file or directory\n",
       [&](const std::string& f) {
         EXPECT_TRUE(fs::is_symlink(f + "/Quarvel.ini"));
         EXPECT_FALSE(fs::exists(f + "/missing"));
       }},
      {"a link planted as the new file",
       [&](const std::string& f) {
         WriteFile(f + "/Quarvel.ini", old);
         WriteFile(f + "/target.ini", old);
         fs::create_symlink("target.ini", f + "/Quarvel.ini.new");
       },
       "",
       [&](const std::string& f) {
         EXPECT_EQ(FileText(f + "/Quarvel.ini"), "[Tonmesh]\nWinTop=1\nFrequency=3\nWinLeft=2\n");
         EXPECT_EQ(FileText(f + "/target.ini"), old);
       }},
      {"a folder in the new file's place",
       [&](const std::string& f) {
         WriteFile(f + "/Quarvel.ini", old);
         fs::create_directory(f + "/Quarvel.ini.new");
       },
       ": Is a directory\n",
       [&](const std::string& f) {
         EXPECT_EQ(FileText(f + "/Quarvel.ini"), old);
         EXPECT_TRUE(fs::is_directory(f + "/Quarvel.ini.new"));
       }},
      {"a loop of links",
       [&](const std::string& f) {
         fs::create_symlink("other.ini", f + "/Quarvel.ini");
         fs::create_symlink("Quarvel.ini", f + "/other.ini");
       },
       ": Too many levels of symbolic links\n",
       [&](const std::string& f) { EXPECT_TRUE(fs::is_symlink(f + "/Quarvel.ini")); }},
  };
  int count = 0;
  for (const Found& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string folder = config.Folder() + "/case" + std::to_string(++count);
    fs::create_directory(folder);
    setenv("XDG_CONFIG_HOME", folder.c_str(), 1);
    c.make(folder);
    std::set<std::string> before;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) before.insert(entry.path());
    CapturedStderr err(config.Folder() + "/stderr");
    const bool flushed = SaveThree("1", "2", "3");
    const std::string said = err.Take();
    EXPECT_EQ(flushed, std::string(c.said).empty());
    EXPECT_EQ(said, flushed ? "" : "tonmesh: cannot save the settings in " + folder + "/Quarvel.ini" + c.said);
    c.check(folder);
    // Nothing else is left behind, and a saved file's place holds no new one.
    std::set<std::string> after;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) after.insert(entry.path());
    if (std::string(c.said).empty()) {
      before.insert(folder + "/target.ini");
      before.erase(folder + "/Quarvel.ini.new");
    }
    EXPECT_EQ(after, before);
  }
}

// Where the child that saves writes each step its save reaches, the step it
// is to die at, by SIGKILL, as a crash would end it.
std::string stepsFile;
IniReplacement::Step deathStep;

TEST_F(SettingsStoreTest, ACrashAtEachStepOfASaveLeavesAWholeFileAndNoTemporaryAfterTheNextSave) {
  using Step = IniReplacement::Step;
  struct Crash {
    Step step;
    const char* steps;  // those reached, in order
    bool replaced;      // the new file is in place
  };
  const Crash crashes[] = {
      {Step::BeforeWrite, "before the write;", false},
      {Step::Written, "before the write;written;", false},
      {Step::Synced, "before the write;written;synced;", false},
      {Step::Renamed, "before the write;written;synced;renamed;", true},
  };
  // Another program's section, then ours, whose save keeps the size.
  std::string other = "[Other]\n";
  for (int i = 0; other.size() < 100000; ++i) other += "key" + std::to_string(i) + "=value number " + std::to_string(i) + "\n";
  auto file = [&](int frequency) {
    return other + "\n[Tonmesh]\nFrequency=" + std::to_string(frequency) + "\nWinLeft=2\nWinTop=1\n";
  };
  stepsFile = config.Folder() + "/steps";
  for (const Crash& c : crashes) {
    SCOPED_TRACE(c.steps);
    config.Write(file(1000));
    WriteFile(stepsFile, "");
    deathStep = c.step;
    ForkedChild child([&] {
      IniReplacement::ObserveSteps([](Step step) {
        constexpr const char* kNames[] = {"before the write;", "written;", "synced;", "renamed;"};
        std::ofstream(stepsFile, std::ios::app) << kNames[static_cast<int>(step)];
        if (step == deathStep) raise(SIGKILL);
      });
      return SaveThree("1", "2", "1001") ? "saved" : "not saved";
    });
    ASSERT_TRUE(child.Started());
    EXPECT_EQ(child.Result(), std::nullopt);
    EXPECT_EQ(child.EndedWith(), 128 + SIGKILL) << "the child did not die by SIGKILL";
    EXPECT_EQ(FileText(stepsFile), c.steps) << "it died at another step";
    EXPECT_TRUE(config.Read() == file(c.replaced ? 1001 : 1000)) << "neither the old file nor the new one";
    EXPECT_EQ(fs::exists(config.File() + ".new"), !c.replaced);
    // The next save sweeps what the crash left.
    ASSERT_TRUE(SaveThree("1", "2", "1002"));
    EXPECT_TRUE(config.Read() == file(1002));
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(config.Folder())) left.push_back(entry.path().filename());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"Quarvel.ini", "oracle", "steps"}));
  }
}

// Another save under way in the folder (this one holds its lock) keeps its
// new file: ours fails at once and says so, then succeeds once it is over.
TEST_F(SettingsStoreTest, ASaveWhileAnotherIsUnderWayFailsAndLeavesTheOthersNewFile) {
  const std::string old = "[Tonmesh]\nWinTop=5\n";
  config.Write(old);
  WriteFile(config.File() + ".new", "the other save's");
  const int other = open(config.Folder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_EQ(flock(other, LOCK_EX), 0);
  CapturedStderr err(config.Folder() + "/stderr");
  EXPECT_FALSE(SaveThree("1", "2", "3"));
  EXPECT_EQ(err.Take(), "tonmesh: cannot save the settings in " + config.File() + ": another save there is under way\n");
  EXPECT_EQ(config.Read(), old);
  EXPECT_EQ(FileText(config.File() + ".new"), "the other save's");
  close(other);
  ASSERT_TRUE(SaveThree("1", "2", "3"));
  EXPECT_EQ(Get("Frequency"), "3");
  EXPECT_FALSE(fs::exists(config.File() + ".new"));
}

// A save on a small file system of its own (a tmpfs mounted in a private
// mount namespace, by a child process) with only so much room left.
class SettingsStoreOnASmallFileSystem : public testing::Test {
 protected:
  static constexpr long kPage = 4096;

  // Runs `body` in a child process with a tmpfs of 16 pages on `mount`,
  // entering a user namespace first when not root. "" when the child ran it
  // and it returned ""; else what went wrong. `skip` tells why nothing could
  // be mounted.
  std::string InPrivateTmpfs(const std::string& mount, const std::function<std::string()>& body, std::string& skip) {
    fs::create_directory(mount);
    const uid_t uid = getuid();
    const gid_t gid = getgid();
    const std::optional<std::string> outcome = ForkedChild([&]() -> std::string {
      std::string why = EnterMountNamespace(uid, gid);
      if (why.empty() && ::mount("tmpfs", mount.c_str(), "tmpfs", 0, "size=64k,mode=0700") != 0)
        why = std::string("cannot mount a tmpfs: ") + std::strerror(errno);
      return why.empty() ? "ran:" + body() : "skipped:" + why;
    }).Result();
    if (!outcome) return "the child did not end by itself";
    if (outcome->starts_with("skipped:")) skip = outcome->substr(8);
    if (outcome->starts_with("ran:") && outcome->size() > 4) return "the child failed: " + outcome->substr(4);
    return "";
  }

  static std::string EnterMountNamespace(uid_t uid, gid_t gid) {
    if (geteuid() != 0 || unshare(CLONE_NEWNS) != 0) {
      if (unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return std::string("cannot make a private mount namespace: ") + std::strerror(errno);
      WriteFile("/proc/self/setgroups", "deny");
      WriteFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1");
      WriteFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1");
    }
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
      return std::string("cannot make the mounts private: ") + std::strerror(errno);
    return "";
  }

  // Fills the file system of `folder` until `pages` pages are free.
  static std::string LeaveFree(const std::string& folder, unsigned long pages) {
    const int fd = open((folder + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const std::string page(kPage, 'f');
    struct statvfs room {};
    while (statvfs(folder.c_str(), &room) == 0 && room.f_bavail > pages) {
      if (write(fd, page.data(), page.size()) != kPage) break;
    }
    close(fd);
    if (room.f_bavail != pages || room.f_frsize != kPage)
      return "could not leave " + std::to_string(pages) + " pages free: " + std::to_string(room.f_bavail);
    return "";
  }

  static std::string Listing(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    std::string out;
    for (const std::string& name : names) out += name + " ";
    return out;
  }

  // In the child, on the small file system at `mount`: saves the values and
  // leaves in `out` what came of it for the parent to read: whether the
  // store said it saved, the file afterwards, what it said on stderr and
  // what the folder holds.
  static void SaveAndLeaveTheOutcome(const std::string& mount, const std::string& out, const StoredSettings& values) {
    setenv("XDG_CONFIG_HOME", mount.c_str(), 1);
    bool flushed = false;
    {
      CapturedStderr err(out + "/stderr");
      flushed = SaveSettings(kApp, kSection, values);
    }
    WriteFile(out + "/flushed", flushed ? "yes" : "no");
    WriteFile(out + "/after", FileText(mount + "/Quarvel.ini"));
    WriteFile(out + "/listing", Listing(mount));
  }

  TempConfig config;
};

TEST_F(SettingsStoreOnASmallFileSystem, AFullDiskKeepsTheOldFileOrWritesTheWholeNewOne) {
  // Two pages before and after: another program's section, then ours.
  std::string old = "[Other]\n";
  for (int i = 0; old.size() < 6000; ++i) old += "key" + std::to_string(i) + "=some value\n";
  old += "\n[Tonmesh]\nWinTop=1\nWinLeft=2\nFrequency=3\n";
  // The file a save makes where there is room, to compare with.
  config.Write(old);
  ASSERT_TRUE(SaveThree("100", "12,5", "440"));
  const std::string saved = config.Read();
  const unsigned long pagesNeeded = (saved.size() + kPage - 1) / kPage;
  ASSERT_EQ(pagesNeeded, 2u);

  // The store needs no /proc: half the runs hide it.
  for (int run = 0; run < 8; ++run) {
    const bool withProc = run < 4;
    const unsigned long free = run % 4;
    SCOPED_TRACE(std::to_string(free) + " pages free" + (withProc ? "" : ", no /proc"));
    const std::string name = std::to_string(free) + (withProc ? "" : "-no-proc");
    const std::string mount = config.Folder() + "/small" + name;
    const std::string out = config.Folder() + "/out" + name;
    fs::create_directory(out);
    std::string skip;
    const std::string failure = InPrivateTmpfs(mount, [&]() -> std::string {
      if (!withProc && ::mount("tmpfs", "/proc", "tmpfs", 0, "size=4k") != 0)
        return std::string("cannot hide /proc: ") + std::strerror(errno);
      WriteFile(mount + "/Quarvel.ini", old);
      if (FileText(mount + "/Quarvel.ini") != old) return "cannot write the old file";
      if (std::string why = LeaveFree(mount, free); !why.empty()) return why;
      SaveAndLeaveTheOutcome(mount, out, {.WinTop = "100", .WinLeft = "12,5", .Frequency = "440"});
      return "";
    }, skip);
    if (!skip.empty()) GTEST_SKIP() << skip;
    ASSERT_EQ(failure, "");
    const bool flushed = FileText(out + "/flushed") == "yes";
    const std::string after = FileText(out + "/after");
    EXPECT_EQ(flushed, free >= pagesNeeded);
    EXPECT_EQ(FileText(out + "/listing"), "Quarvel.ini filler ");
    if (flushed) {
      EXPECT_TRUE(after == saved) << after;
      EXPECT_EQ(FileText(out + "/stderr"), "");
    } else {
      EXPECT_TRUE(after == old) << after;
      EXPECT_EQ(FileText(out + "/stderr"),
                "tonmesh: cannot save the settings in " + mount + "/Quarvel.ini: No space left on device\n");
    }
  }
}

TEST_F(SettingsStoreOnASmallFileSystem, AReadOnlyFolderKeepsTheOldFileAndSaysWhy) {
  const std::string old = "[Tonmesh]\nWinTop=1\n";
  const std::string mount = config.Folder() + "/small";
  const std::string out = config.Folder() + "/out";
  fs::create_directory(out);
  std::string skip;
  const std::string failure = InPrivateTmpfs(mount, [&]() -> std::string {
    WriteFile(mount + "/Quarvel.ini", old);
    if (::mount(nullptr, mount.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) != 0)
      return std::string("cannot make the tmpfs read-only: ") + std::strerror(errno);
    SaveAndLeaveTheOutcome(mount, out, {.WinTop = "100"});
    return "";
  }, skip);
  if (!skip.empty()) GTEST_SKIP() << skip;
  ASSERT_EQ(failure, "");
  EXPECT_EQ(FileText(out + "/flushed"), "no");
  EXPECT_EQ(FileText(out + "/after"), old);
  EXPECT_EQ(FileText(out + "/listing"), "Quarvel.ini ");
  EXPECT_EQ(FileText(out + "/stderr"),
            "tonmesh: cannot save the settings in " + mount + "/Quarvel.ini: Read-only file system\n");
}

// With no usable HOME and no XDG_CONFIG_HOME the home comes from the password
// database, and with none there nothing is stored. Each case runs in a
// child whose root is a fresh tmpfs holding only /etc/passwd, so nothing
// can reach the real root.
TEST_F(SettingsStoreOnASmallFileSystem, WithNoHomeTheSaveGoesToThePasswordDatabasesHomeOrNowhere) {
  struct NoHome {
    const char* name;
    const char* home;  // HOME, or nullptr for none
    std::string passwd;
    std::string outcome;  // whether saved, the root's folders, the frequency read back, what was said
  };
  const std::string mine = "me:x:0:0::/home/me:/bin/sh\n";
  const std::string said = "tonmesh: cannot save the settings: there is no home folder to keep them in\n";
  const NoHome cases[] = {
      {"no HOME", nullptr, mine, "saved; etc home ; 3; "},
      {"a relative HOME", "relative", mine, "saved; etc home ; 3; "},
      {"HOME at the root", "/", mine, "saved; etc home ; 3; "},
      {"nobody in the database", nullptr, "other:x:1000:1000::/home/other:/bin/sh\n", "not saved; etc ; none; " + said},
      {"a home at the root", nullptr, "me:x:0:0::/:/bin/sh\n", "not saved; etc ; none; " + said},
  };
  int count = 0;
  for (const NoHome& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string mount = config.Folder() + "/root" + std::to_string(++count);
    std::string skip;
    const std::string failure = InPrivateTmpfs(mount, [&]() -> std::string {
      fs::create_directory(mount + "/etc");
      WriteFile(mount + "/etc/passwd", c.passwd);
      if (chroot(mount.c_str()) != 0 || chdir("/") != 0) return std::string("cannot chroot: ") + std::strerror(errno);
      unsetenv("XDG_CONFIG_HOME");
      if (c.home != nullptr) {
        setenv("HOME", c.home, 1);
      } else {
        unsetenv("HOME");
      }
      std::fflush(stderr);
      const int err = memfd_create("stderr", 0);
      const int saved = dup(2);
      dup2(err, 2);
      const bool flushed = SaveThree("1", "2", "3");
      std::fflush(stderr);
      dup2(saved, 2);
      char text[512] = {};
      const ssize_t got = pread(err, text, sizeof text - 1, 0);
      const std::string outcome = std::string(flushed ? "saved; " : "not saved; ") + Listing("/") + "; " +
                                  Stored("Frequency").value_or("none") + "; " +
                                  std::string(text, got > 0 ? static_cast<std::size_t>(got) : 0);
      return outcome == c.outcome ? "" : outcome;
    }, skip);
    if (!skip.empty()) GTEST_SKIP() << skip;
    EXPECT_EQ(failure, "");
  }
}

}  // namespace
