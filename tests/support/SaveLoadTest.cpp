// File functions: what holds on every system. Each test in a working directory of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/Error.h"
#include "platform/display/BitmapData.h"
#include "support/SAVE_LOAD.h"
#include "tests/support/SaveLoadFixture.h"
#include "tests/support/TestAssets.h"

namespace fs = std::filesystem;
using saveload::isPlaceholder;
using saveload::kLock;
using saveload::namesIn;
using saveload::read;
using saveload::SaveLoad;
using velmo::etc::SAVE_LOAD;

// Loading a name that has no file gives the empty string and does not raise. A path that exists
// but is a folder raises instead, as LoadOfAFolderRaisesAndSaveAddSwallowsIt shows.
TEST_F(SaveLoad, LoadOfANameNeverSavedIsEmpty) { EXPECT_EQ(SAVE_LOAD::Load(u"never"), u""); }

// Each SaveAdd puts its text and then a newline at the end of Save/n.dat, so two calls give
// "x\ny\n". CheckSave and CheckSaveFile are true only for the name whose file now exists.
TEST_F(SaveLoad, SaveAddAppendsLines) {
    SAVE_LOAD::SaveAdd(u"n", u"x");
    SAVE_LOAD::SaveAdd(u"n", u"y");
    EXPECT_EQ(read("Save/n.dat"), "x\ny\n");
    EXPECT_EQ(SAVE_LOAD::Load(u"n"), u"x\ny\n");
    EXPECT_TRUE(SAVE_LOAD::CheckSave(u"n"));
    EXPECT_TRUE(SAVE_LOAD::CheckSaveFile(u"n"));
    EXPECT_FALSE(SAVE_LOAD::CheckSave(u"m"));
    EXPECT_FALSE(SAVE_LOAD::CheckSaveFile(u"m"));
}

// The second content is shorter than the first, so any tail left from the first would show in
// Load. The folder listing then holds only kLock and n.dat, so no temporary is left beside the
// file.
TEST_F(SaveLoad, SaveReplacesTheWholeFileAndLeavesNoTemporary) {
    SAVE_LOAD::Save(u"n", u"a long first content");
    SAVE_LOAD::Save(u"n", u"短い");
    EXPECT_EQ(SAVE_LOAD::Load(u"n"), u"短い");
    EXPECT_EQ(namesIn("Save"), (std::vector<std::string>{kLock, "n.dat"}));
}

// The path is _saveDir, then the name, then _saveExp, here "slots/" + "one" + ".txt". The folder
// slots/ did not exist in this fresh working directory, so Save made it.
TEST_F(SaveLoad, SaveUsesTheSaveFolderAndEnding) {
    SAVE_LOAD::_saveDir = u"slots/";
    SAVE_LOAD::_saveExp = u".txt";
    SAVE_LOAD::Save(u"one", u"1");
    EXPECT_EQ(read("slots/one.txt"), "1");
}

// A plain file sits where the save folder must go. Save moves it to "Save_", keeping its bytes,
// and then makes the folder.
TEST_F(SaveLoad, APlainFileNamedSaveIsRenamedAndKept) {
    testsupport::writeFile("Save", "old");
    SAVE_LOAD::Save(u"n", u"data");
    EXPECT_TRUE(fs::is_directory("Save"));
    EXPECT_EQ(read("Save_"), "old");
    EXPECT_EQ(read("Save/n.dat"), "data");
}

// When "Save_" is also taken, Save raises plat::Error and changes neither file. SaveAdd meets the
// same error but does not let it out.
TEST_F(SaveLoad, TheRenameNeverReplacesWhatIsAlreadyThere) {
    testsupport::writeFile("Save", "in the way");
    testsupport::writeFile("Save_", "precious");
    EXPECT_THROW(SAVE_LOAD::Save(u"n", u"data"), plat::Error);
    EXPECT_EQ(read("Save_"), "precious");
    EXPECT_EQ(read("Save"), "in the way");
    // SaveAdd catches it.
    EXPECT_NO_THROW(SAVE_LOAD::SaveAdd(u"n", u"x"));
}

// Only the save folder itself is made. The missing "sub" folder is not created, no file is
// written, and neither call raises.
TEST_F(SaveLoad, ASaveNameInAMissingSubfolderWritesNothingAndRaisesNothing) {
    EXPECT_NO_THROW(SAVE_LOAD::Save(u"sub/x", u"data"));
    EXPECT_FALSE(fs::exists("Save/sub"));
    EXPECT_TRUE(fs::is_empty("Save"));
    EXPECT_NO_THROW(SAVE_LOAD::SaveAdd(u"sub/x", u"data"));
}

// Names that every system takes for a file name as they are; tests/support/posix/ has more.
TEST_F(SaveLoad, ASaveNameIsUsedUnchangedInThePath) {
    // Spaces, quotes, percent and dollar signs and a name already ending in ".dat" are kept as
    // given. None of them is escaped or expanded on the way into the path.
    expectSavedUnderTheirOwnNames({u"雨 の日", u"a b'c", u"%s$HOME%", u"x.dat"});
}

// A folder standing at Save/d.dat makes Load raise. SaveAdd on the same name catches the error,
// and the folder is left as it was.
TEST_F(SaveLoad, LoadOfAFolderRaisesAndSaveAddSwallowsIt) {
    fs::create_directories("Save/d.dat");
    EXPECT_THROW(SAVE_LOAD::Load(u"d"), plat::Error);
    EXPECT_NO_THROW(SAVE_LOAD::SaveAdd(u"d", u"x"));
    EXPECT_TRUE(fs::is_directory("Save/d.dat"));
}

// Every part before the last slash is made as a folder, and the part after it is not created. A
// trailing slash therefore makes its last part a folder, and a path with no slash makes nothing.
TEST_F(SaveLoad, CheckDir2Make4path) {
    SAVE_LOAD::CheckDir2Make4path(u"a/b/c.txt");
    EXPECT_TRUE(fs::is_directory("a/b"));
    EXPECT_FALSE(fs::exists("a/b/c.txt"));
    SAVE_LOAD::CheckDir2Make4path(u"x/y/");
    EXPECT_TRUE(fs::is_directory("x/y"));
    SAVE_LOAD::CheckDir2Make4path(u"lone");
    EXPECT_FALSE(fs::exists("lone"));
    // An absolute path starts at the root, which is there already.
    const plat::String abs = plat::fromUtf8((dir_ / "abs/z/").string());
    SAVE_LOAD::CheckDir2Make4path(abs);
    EXPECT_TRUE(fs::is_directory(dir_ / "abs/z"));
}

// CheckFile is true for anything that exists at the path, file or folder alike, and false only
// when nothing is there.
TEST_F(SaveLoad, CheckFileSeesFilesAndFolders) {
    testsupport::writeFile("f", "1");
    fs::create_directory("d");
    EXPECT_TRUE(SAVE_LOAD::CheckFile(u"f"));
    EXPECT_TRUE(SAVE_LOAD::CheckFile(u"d"));
    EXPECT_FALSE(SAVE_LOAD::CheckFile(u"nothing"));
}

// SaveBitmap writes the name plus ".png" in the working directory. Every pixel must decode back
// exactly, including the one whose alpha byte is 0x80 and the fully transparent background.
TEST_F(SaveLoad, SaveBitmapWritesAPngThatDecodesToTheSamePixels) {
    plat::BitmapData picture(7, 5, true, 0x00000000);
    picture.setPixel32(0, 0, 0xFFFF0000);
    picture.setPixel32(6, 4, 0xFF00FF00);
    picture.setPixel32(3, 2, 0x800000FF);
    SAVE_LOAD saver;
    saver.SaveBitmap(u"shot", picture);
    ASSERT_TRUE(fs::exists("shot.png"));
    auto back = SAVE_LOAD::getImage(u"shot.png");
    ASSERT_EQ(back->width(), 7);
    ASSERT_EQ(back->height(), 5);
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            EXPECT_EQ(back->getPixel32(x, y), picture.getPixel32(x, y)) << x << "," << y;
}

// Unlike Save, SaveBitmap lets the error for a missing folder out. A 0 x 0 bitmap raises too.
TEST_F(SaveLoad, SaveBitmapIntoAMissingFolderRaises) {
    SAVE_LOAD saver;
    plat::BitmapData picture(2, 2);
    EXPECT_THROW(saver.SaveBitmap(u"missing/shot", picture), plat::Error);
    plat::BitmapData empty(0, 0);
    EXPECT_THROW(saver.SaveBitmap(u"empty", empty), plat::Error);
}

// Each of these paths is missing, holds text, holds half a PNG, is empty or is a folder. For every
// one of them getImage gives a non-null placeholder rather than null or an error.
TEST_F(SaveLoad, GetImageGivesThePlaceholderForWhatIsNoPicture) {
    testsupport::writeFile("text.png", "just some text");
    const std::string png = testsupport::solid(20, 20, 0xFF123456)->encodePng();
    testsupport::writeFile("cut.png", png.substr(0, png.size() / 2));
    testsupport::writeFile("empty.png", "");
    fs::create_directory("folder.png");
    for (const char16_t* path :
         {u"missing.png", u"text.png", u"cut.png", u"empty.png", u"folder.png"}) {
        SCOPED_TRACE(plat::toUtf8(path));
        auto image = SAVE_LOAD::getImage(path);
        ASSERT_TRUE(image);
        EXPECT_TRUE(isPlaceholder(*image));
    }
    // A fresh placeholder each time: drawing on one does not change the next.
    SAVE_LOAD::getImage(u"missing.png")->fillRect({0, 0, 100, 100}, 0);
    EXPECT_TRUE(isPlaceholder(*SAVE_LOAD::getImage(u"missing.png")));
}

// Appending leaves what is there byte for byte: no byte-order mark dropped, no invalid UTF-8
// turned into U+FFFD.
TEST_F(SaveLoad, SaveAddAppendsWithoutRewritingWhatIsThere) {
    // A fixed seed makes the 3000 arbitrary bytes repeatable. Taking bits 16 to 23 of each step
    // skips the low bits of the linear congruential step, which repeat after a short period.
    std::string noise;
    unsigned seed = 12345;
    for (int i = 0; i < 3000; ++i) {
        seed = seed * 1103515245u + 12345u;
        noise += char(seed >> 16);
    }
    for (const std::string& before :
         {std::string("caf\xE9\n"), std::string("\xEF\xBB\xBFhead\n"), noise}) {
        // The truncating write restarts the file for each case so the cases never add onto each
        // other. The folder is made by hand because no Save call has run before it.
        fs::create_directories("Save");
        std::ofstream("Save/n.dat", std::ios::binary | std::ios::trunc) << before;
        SAVE_LOAD::SaveAdd(u"n", u"x");
        EXPECT_EQ(read("Save/n.dat"), before + "x\n") << before.size();
    }
}
