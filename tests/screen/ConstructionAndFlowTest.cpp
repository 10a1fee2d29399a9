// The document's announcement after its set-up, the order of one timer tick, a choice
// counter at its bound, and an armed return read again while pages are shown whole.
#include <gtest/gtest.h>

#include "tests/screen/ScreenFixture.h"

using namespace screen_test;
using plat::String;

// "addedToStage" comes once more after the set-up: the first time the document joins the
// stage (before anything is built), then on itself when the screen is built and running.
TEST_F(ScreenTest, AddedToStageIsDispatchedAfterTheSetUp) {
    writeLibrary();
    stage = std::make_shared<plat::Stage>(1200, 800);
    auto document = std::make_shared<DocumentClass>();
    struct Seen {
        bool built;
        bool bubbles;
        bool onItself;
    };
    std::vector<Seen> seen;
    document->addEventListener(
        plat::Event::ADDED_TO_STAGE, plat::ListenerId::fromToken(plat::ListenerId::newToken()),
        [&](plat::Event& e) {
            seen.push_back({document->numChildren() == 1 && document->stageF == STAGE_FLAG::event &&
                                document->myNovel.runFlag,
                            e.bubbles(), e.target() == document.get()});
        });
    DocumentClass::join(document, stage);
    game = document;
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FALSE(seen[0].built);
    EXPECT_TRUE(seen[1].built);
    EXPECT_FALSE(seen[1].bubbles);
    EXPECT_TRUE(seen[1].onItself);
}

// Within one tick the decorations step before the text does, when both are due.
TEST_F(ScreenTest, TheDecorationStepComesBeforeTheTextStep) {
    files["data/event/opn.dat"] = "abcdef";
    boot();
    std::string order;
    game->myKazari.drawFunc = [&](velmo::game::KazariElement&) {
        if (order.empty() || order.back() != 'k') order += 'k';
    };
    auto text = [&](const String&, const String&) { order += 't'; };
    game->myNovel.showFunc = text;
    game->myNovel.showFunc_char = text;
    for (int i = 1; i <= 3; ++i) {
        tickAt(1000.0 + i * 0.05);  // past both deadlines
        order += '|';
    }
    EXPECT_EQ(order, "kt|kt|kt|");
}

namespace {

class ChoiceFlow : public ScreenTest {
  protected:
    void finishEvent() {
        for (int i = 0; i < 50 && game->stageF == STAGE_FLAG::event; ++i) clickBox();
    }
    void choose(const char16_t* name) { mouse(*button(name), plat::MouseEvent::MOUSE_UP); }
};

}  // namespace

// A counter at the status store's upper bound stays there: every later take of that choice
// runs the event for 9999 again.
TEST_F(ChoiceFlow, ACounterAtItsBoundRunsTheSameEventAgain) {
    files["data/event/0_9998.dat"] = "almost";
    files["data/event/0_9999.dat"] = "top";
    boot();
    game->status.set(u"count0", 9998);
    const char* expected[] = {"almost", "top", "top", "top"};
    for (const char* text : expected) {
        finishEvent();
        ASSERT_EQ(game->stageF, STAGE_FLAG::button);
        choose(u"button0");
        EXPECT_EQ(backlog().back(), plat::fromUtf8(text));
        EXPECT_EQ(game->status.get(u"count0"), 9999);
    }
    EXPECT_EQ(game->status.get(u"count1"), 0);
}

// When pages are shown whole (speed 0), the return restarts the opening and reads its page
// to the end inside that restart; a ">fin" read there does not stay armed, so the opening
// then ends with the choices.
TEST_F(ChoiceFlow, AFinReadDuringARestartAtSpeedZeroIsNotArmed) {
    files["data/event/opn.dat"] = "hello\r>fin";
    boot();
    EXPECT_FALSE(static_cast<bool>(game->finFunc)) << "read later on the page";
    game->myNovel.setTextSpeed(0);  // the rest of the page at once: the tag is read now
    EXPECT_TRUE(static_cast<bool>(game->finFunc));
    clickBox();  // the event stops: the return runs
    EXPECT_EQ(game->stageF, STAGE_FLAG::event);
    EXPECT_TRUE(game->myNovel.finFlag) << "the restarted page was shown whole";
    EXPECT_FALSE(static_cast<bool>(game->finFunc));
    clickBox();
    EXPECT_EQ(game->stageF, STAGE_FLAG::button);
}
