// What the game asks of the input method before the video system starts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "platform/app/InputMethod.h"

namespace {

// Saves XCOMPOSEFILE and unsets it before each test. Afterwards it restores the saved value or
// unsets the variable, so a test cannot change the environment of later ones.
class InputMethodTest : public ::testing::Test {
  protected:
    std::optional<std::string> saved;

    void SetUp() override {
        const char* v = std::getenv("XCOMPOSEFILE");
        if (v) saved = v;
        unsetenv("XCOMPOSEFILE");
    }
    void TearDown() override {
        if (saved)
            setenv("XCOMPOSEFILE", saved->c_str(), 1);
        else
            unsetenv("XCOMPOSEFILE");
    }
};

}  // namespace

// skipComposeTable() sets XCOMPOSEFILE to /dev/null when it is unset, and keeps a path the user
// named.
TEST_F(InputMethodTest, TheComposeTableIsEmptyUnlessTheUserNamedOne) {
    for (const char* given : {"", "/home/someone/.XCompose"}) {
        if (*given)
            setenv("XCOMPOSEFILE", given, 1);
        else
            unsetenv("XCOMPOSEFILE");
        plat::inputMethod::skipComposeTable();
        const char* now = std::getenv("XCOMPOSEFILE");
        ASSERT_TRUE(now) << given;
        EXPECT_STREQ(now, *given ? given : "/dev/null");
    }
}
