// The tone's image as a file, read by a WAV reader that shares nothing with
// the program (sox's soxi).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/sine_wave.h"
#include "tests/support/child_process.h"
#include "tests/support/skipping.h"

namespace {

TEST(WaveImageFile, IsReadByAnIndependentWavReader) {
  // Without soxi on the path the test is skipped, and the message names what is missing.
  if (const std::string missing = MissingPrograms({"soxi"}); !missing.empty()) GTEST_SKIP() << missing;
  static WaveRecord image{};
  BuildSineWave(image, 1000, 1000);
  // mkdtemp overwrites the XXXXXX in place, so folder then holds the created directory's name.
  char folder[] = "/tmp/tonmesh-wav-XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::filesystem::path path = std::filesystem::path(folder) / "1000hz.wav";
  {
    // The stream closes at the end of its block, so every byte is flushed before soxi reads the
    // file.
    std::ofstream out(path, std::ios::binary);
    // Writes the 44-byte header and then exactly DataSize bytes of samples from the record.
    out.write(reinterpret_cast<const char*>(&image), 44 + image.DataSize.Get());
  }
  const std::string text = CommandOutput({"soxi", path.string()});
  // Removed before any expectation is checked, so a failing check leaves no files behind.
  std::filesystem::remove_all(folder);
  struct Field {
    const char* name;
    const char* line;
  };
  const Field fields[] = {{"channels", "Channels       : 2"},
                          {"rate", "Sample Rate    : 44100"},
                          {"precision", "Precision      : 16-bit"},
                          {"length", "44 samples"},
                          {"encoding", "Signed Integer PCM"}};
  // Each expected line is matched as a substring of soxi's output; a miss prints the field name
  // and the whole output.
  for (const Field& f : fields) EXPECT_NE(text.find(f.line), std::string::npos) << f.name << "\n" << text;
}

}  // namespace
