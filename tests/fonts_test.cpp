// Fonts by face: the faces of fonts-wine are found, and each answer is the
// font database's own, however often the face is asked for.
#include "platform/toolkit/fonts.h"

#include <gtest/gtest.h>

#include <QFontDatabase>
#include <QString>

namespace {

struct FaceCase {
  const char* name;
  const char* face;
};

class FontAvailableCase : public testing::TestWithParam<FaceCase> {};

TEST_P(FontAvailableCase, AnswersAsTheFontDatabaseDoesEveryTime) {
  const char* face = GetParam().face;
  const bool first = FontAvailable(face);  // loads the fonts-wine faces first
  EXPECT_EQ(first, QFontDatabase::hasFamily(QString::fromUtf8(face)));
  EXPECT_EQ(FontAvailable(face), first);
}

INSTANTIATE_TEST_SUITE_P(Faces, FontAvailableCase,
                         testing::Values(FaceCase{"Tahoma", "Tahoma"}, FaceCase{"MsSansSerif", "MS Sans Serif"},
                                         FaceCase{"Marlett", "Marlett"},
                                         FaceCase{"Unknown", "Quarvel No Such Face 7"}),
                         [](const testing::TestParamInfo<FaceCase>& info) { return info.param.name; });

// The panel is drawn in these faces; fonts-wine is a dependency of the tests.
TEST(FontAvailable, FindsTheFacesOfFontsWine) {
  for (const char* face : {"Tahoma", "MS Sans Serif", "Marlett"}) EXPECT_TRUE(FontAvailable(face)) << face;
  EXPECT_FALSE(FontAvailable("Quarvel No Such Face 7"));
}

}  // namespace
