/*
 * Tests the static font registry. Registering a Font subclass or instance loads it, and find and
 * faceFor then look it up by exact name. Registering a name again replaces the entry in its first
 * slot. A failed load is reported once on stderr and answered with a fallback face. The fixture
 * empties the registry before and after each test, so one test's registrations never reach the
 * next.
 */
#include <gtest/gtest.h>

#include "platform/text/Font.h"
#include "platform/text/FontFace.h"

namespace {

using plat::Font;

const plat::String kMincho = plat::fromUtf8(Q2_FONT_MINCHO);

// A Font subclass that fixes both name and file in its default constructor, which is the shape
// registerFont<T>() is given here.
class MinchoAsset : public Font {
  public:
    MinchoAsset() : Font(u"BIZ UDPMincho", kMincho) {}
};

struct Registry : testing::Test {
    // The registry is process-wide static state, so it is cleared on both sides of each test.
    void SetUp() override { Font::clearRegistry(); }
    void TearDown() override { Font::clearRegistry(); }
};

TEST_F(Registry, RegisterConstructsLoadsAndFindsByName) {
    Font::registerFont<MinchoAsset>();
    auto found = Font::find(u"BIZ UDPMincho");
    ASSERT_TRUE(found);
    EXPECT_TRUE(found->loaded());
    EXPECT_EQ(found->path(), kMincho);
    EXPECT_FALSE(Font::find(u"biz udpmincho")) << "names are compared exactly";
    // faceFor by name must hand back the very face the registered font holds.
    EXPECT_EQ(Font::faceFor(u"BIZ UDPMincho"), found->face());
}

TEST_F(Registry, RegisteringANameAgainReplacesItInPlace) {
    Font::registerFont(std::make_shared<Font>(u"A", kMincho));
    Font::registerFont(std::make_shared<Font>(u"B", kMincho));
    auto again = std::make_shared<Font>(u"A", kMincho);
    // The order is A, B, A. The expected list keeps two entries, with A still first but now the
    // new instance, and B second.
    Font::registerFont(again);
    const auto fonts = Font::enumerateFonts();
    ASSERT_EQ(fonts.size(), 2u);
    EXPECT_EQ(fonts[0], again);
    EXPECT_EQ(fonts[1]->fontName(), u"B");
    // Every font of one file shares its face.
    EXPECT_EQ(fonts[0]->face(), fonts[1]->face());
}

TEST_F(Registry, NamelessFontTakesTheFamilyNameOfItsFile) {
    Font f(u"", kMincho);
    EXPECT_TRUE(f.load());
    EXPECT_EQ(f.fontName(), u"BIZ UDPMincho");
}

TEST_F(Registry, FailedLoadsReportOnceAndFallBack) {
    testing::internal::CaptureStderr();
    auto missing = std::make_shared<Font>(u"Missing", u"/no/such/font.ttf");
    Font::registerFont(missing);  // tries once, says so once
    EXPECT_FALSE(missing->loaded());
    EXPECT_FALSE(missing->loaded());
    const std::string err = testing::internal::GetCapturedStderr();
    // Exactly one newline across registering and two loaded() queries, so asking again must not
    // retry the load or report again.
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    EXPECT_NE(err.find("/no/such/font.ttf"), std::string::npos);
    // No loadable font registered: the system's BIZ UDPMincho.
    auto face = Font::faceFor(u"Missing");
    ASSERT_TRUE(face);
    EXPECT_EQ(face->familyName(), "BIZ UDPMincho");
    // A loadable one registered after it is the fallback for unknown names.
    Font::registerFont(std::make_shared<Font>(u"Pen", plat::fromUtf8(Q2_FONT_PEN)));
    ASSERT_TRUE(Font::faceFor(u"Unknown"));
    EXPECT_EQ(Font::faceFor(u"Unknown")->familyName(), "DkgHandwriting");
    // Even the name registered to the unloadable font now resolves to the later loadable one.
    EXPECT_EQ(Font::faceFor(u"Missing")->familyName(), "DkgHandwriting");
}

}  // namespace
