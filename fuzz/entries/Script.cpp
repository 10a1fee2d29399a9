// The text engine over a fuzzed script. Header: grid width, grid height, option bits, the
// line and page separators; then the script as UTF-8.
#include <optional>

#include "components/NovelBorn.h"
#include "fuzz/entries/Entries.h"
#include "fuzz/entries/Input.h"
#include "platform/core/Error.h"
#include "screen/EventScript.h"

namespace q2fuzz {

namespace {

using plat::String;

// The game's separators first, then ones that take other paths through the engine: a
// literal of another length, pattern syntax, a pattern that does not compile, none at all.
std::optional<String> separator(int which) {
    switch (which) {
        case 0:
            return std::nullopt;
        case 1:
            return u"\r";
        case 2:
            return u"\r\r";
        case 3:
            return u"|";
        case 4:
            return u"||";
        case 5:
            return u".";
        case 6:
            return u"(";
        default:
            return u"";
    }
}

// Reveals and page turns a run may take: should a script keep making pages, it would run as
// long as its owner keeps turning them, so the run stops here.
constexpr int kMaxSteps = 20'000;
constexpr int kMaxAppends = 8;

}  // namespace

void script(const uint8_t* data, size_t size) {
    Input in(data, size);
    // A grid of at least 1 x 1, as the engine's owner must give it (the game's are 25 x 5 and
    // 14 x 10): a grid 0 wide wraps every line into an empty line and the whole line again, so
    // its pages never advance and every run spent its whole step budget copying pages.
    const int32_t maxX = in.range(1, 40);
    const int32_t maxY = in.range(1, 10);
    const uint8_t options = in.byte();
    const std::optional<String> br = separator(in.range(0, 7));
    const std::optional<String> split = separator(in.range(0, 7));
    const String text = plat::fromUtf8(in.rest());

    velmo::game::NovelBorn novel;
    int appends = 0;
    size_t revealed = 0;
    auto reveal = [&](const String& shown, const String& ch) {
        revealed += shown.size() + ch.size();
    };
    novel.set(
        reveal, reveal, [] {}, [] {},
        [&](const String& tag, const String& arg) {
            // The owner may queue the next script from a tag, as an event's end does.
            if ((options & 2) && appends < kMaxAppends) {
                ++appends;
                novel.add_nextFile(arg);
            }
        },
        br, split, eventscript::tagList());
    novel.reSize_set(maxX, maxY);
    novel.setTextSpeed((options & 1) ? 1 : 0);

    try {
        novel.start(text);
        int steps = 0;
        int pages = 0;
        while (steps++ < kMaxSteps) {
            if (novel.runFlag) {
                novel.show();
                if ((options & 4) && steps % 7 == 0) novel.show_allBlock();
                if ((options & 8) && steps % 11 == 0) novel.setTextSpeed(0);
                continue;
            }
            if (novel.finFlag) break;
            const int32_t before = novel.blockC;
            ++pages;
            if ((options & 16) && pages == 2) novel.reSize_set(maxY + 1, maxX + 1);
            novel.reStart();
            if (!novel.runFlag && !novel.finFlag && novel.blockC == before) break;
        }
    } catch (const plat::Error&) {
        // The engine's own refusals are answers, not faults.
    }
}

}  // namespace q2fuzz
