// The game's own story (data/event/*.dat) as the text engine lays it out in the landscape
// (25 x 5) and portrait (14 x 10) grids: in landscape no line wraps and no page overflows,
// so a picture named at the start of a page appears with that page's text; no displayed
// line of either grid begins with a small kana, a long-vowel mark or a closing mark; tag
// lines open their page; and every picture a tag names is in data/img/.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "components/NovelBorn.h"
#include "platform/picture/Pictures.h"
#include "screen/EventScript.h"
#include "screen/Main.h"
#include "support/ETC.h"

using plat::String;
using velmo::etc::ETC;
using velmo::game::NovelBorn;

namespace {

const std::filesystem::path kData = std::filesystem::path(Q2_SOURCE_DIR) / "data";

// Characters a line may not begin with: small kana, long-vowel and repetition marks,
// closing brackets and punctuation.
const std::u16string kNoLineStart =
    u"ぁぃぅぇぉっゃゅょゎゕゖァィゥェォッャュョヮヵヶㇰㇱㇲㇳㇴㇵㇶㇷㇸㇹㇺㇻㇼㇽㇾㇿ"
    u"ーｰゝゞヽヾ々"
    u"、。，．・：；！？!?‥…"
    u"」』）］｝〕〉》】〙〗)]}";

std::string u8(const String& s) { return plat::toUtf8(s); }

std::string readFile(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// One page as shown: its rows, and the tag calls that came after its first character.
struct Page {
    std::vector<String> rows{String()};
    std::vector<std::string> lateTags;
};

// What the engine shows of a script with the given grid, every page at once.
struct Layout {
    std::vector<Page> pages;
    std::vector<std::pair<String, String>> tags;  // (tag, argument), in order

    Layout(const String& script, int32_t maxX, int32_t maxY) {
        NovelBorn nb;
        auto reveal = [this](const String&, const String& ch) { pages.back().rows.back() += ch; };
        nb.set(
            reveal, reveal, [this] { pages.back().rows.emplace_back(); }, [] {},
            [this](const String& tag, const String& arg) {
                tags.emplace_back(tag, arg);
                Page& page = pages.back();
                if (page.rows.size() > 1 || !page.rows[0].empty())
                    page.lateTags.push_back(u8(tag + arg));
            },
            Main::br_split_str, Main::split_str, Main::tag_list);
        nb.reSize_set(maxX, maxY);
        pages.emplace_back();
        nb.start(script);
        for (int guard = 0; !nb.finFlag && guard < 1000; ++guard) {
            pages.emplace_back();
            nb.reStart();
        }
    }
};

String trim(const String& s) {
    auto blank = [](char16_t c) { return c == u' ' || (c >= 9 && c <= 13); };
    size_t a = 0, b = s.size();
    while (a < b && blank(s[a])) ++a;
    while (b > a && blank(s[b - 1])) --b;
    return s.substr(a, b - a);
}

// The displayed lines of a page as written: trimmed, tag lines left out.
std::vector<String> writtenLines(const String& page) {
    std::vector<String> lines;
    const String body = trim(page);
    size_t from = 0;
    while (true) {
        const size_t to = body.find(Main::br_split_str, from);
        const String line = trim(body.substr(from, to == String::npos ? String::npos : to - from));
        const bool tag = std::any_of(Main::tag_list->begin(), Main::tag_list->end(),
                                     [&](const String& t) { return line.starts_with(t); });
        if (!tag) lines.push_back(line);
        if (to == String::npos) break;
        from = to + Main::br_split_str.size();
    }
    return lines;
}

// Rows as one line of UTF-8 text, " / " between them, for readable failures.
std::string joined(const std::vector<String>& rows) {
    std::string out;
    for (const String& r : rows) out += (out.empty() ? "" : " / ") + u8(r);
    return out;
}

struct Script {
    std::string name;
    String text;
};

std::vector<Script> scripts() {
    std::vector<Script> out;
    for (const auto& entry : std::filesystem::directory_iterator(kData / "event"))
        if (entry.path().extension() == ".dat")
            out.push_back(
                {entry.path().filename().string(), plat::fromUtf8(readFile(entry.path()))});
    std::sort(out.begin(), out.end(),
              [](const Script& a, const Script& b) { return a.name < b.name; });
    return out;
}

}  // namespace

TEST(StoryContent, TheEventsAreThere) {
    std::vector<std::string> names;
    for (const Script& s : scripts()) names.push_back(s.name);
    for (const char* needed : {"opn.dat", "end.dat", "0_0.dat", "1_0.dat"})
        EXPECT_NE(std::find(names.begin(), names.end(), needed), names.end()) << needed;
}

TEST(StoryContent, LandscapeShowsEveryPageAndLineAsWritten) {
    const auto grid = Main::base_max_yoko;
    for (const Script& s : scripts()) {
        SCOPED_TRACE(s.name);
        NovelBorn splitter;
        splitter.set(nullptr, nullptr, nullptr, nullptr, nullptr, Main::br_split_str,
                     Main::split_str, Main::tag_list);
        const auto written = splitter.checkStr(s.text);
        const Layout shown(s.text, grid.x, grid.y);
        ASSERT_EQ(shown.pages.size(), written.size())
            << "a page longer than " << grid.y << " lines, or of a line longer than " << grid.x
            << " characters, overflows into a page of its own";
        for (size_t p = 0; p < written.size(); ++p)
            EXPECT_EQ(joined(shown.pages[p].rows), joined(writtenLines(written[p])))
                << "page " << p + 1 << ": a line longer than " << grid.x << " characters wraps";
    }
}

TEST(StoryContent, NoDisplayedLineBeginsWithAMarkThatMayNotStartALine) {
    for (const Script& s : scripts()) {
        for (const auto grid : {Main::base_max_yoko, Main::base_max_tate}) {
            SCOPED_TRACE(s.name + " at " + std::to_string(grid.x) + " x " + std::to_string(grid.y));
            const Layout shown(s.text, grid.x, grid.y);
            for (size_t p = 0; p < shown.pages.size(); ++p)
                for (const String& row : shown.pages[p].rows) {
                    if (row.empty()) continue;
                    EXPECT_EQ(kNoLineStart.find(row[0]), String::npos)
                        << "page " << p + 1 << ": a line begins \"" << u8(row) << "\"";
                    EXPECT_NE(row[0], u'>')
                        << "page " << p + 1 << ": an unknown tag shows as text: " << u8(row);
                }
        }
    }
}

TEST(StoryContent, TagsOpenTheirPageAndNamePicturesThatExist) {
    for (const Script& s : scripts()) {
        SCOPED_TRACE(s.name);
        const Layout shown(s.text, Main::base_max_yoko.x, Main::base_max_yoko.y);
        for (size_t p = 0; p < shown.pages.size(); ++p) {
            const Page& page = shown.pages[p];
            for (const std::string& tag : page.lateTags)
                ADD_FAILURE() << "page " << p + 1 << ": \"" << tag
                              << "\" comes after the page's first line, so it acts while the lines "
                                 "before it are on screen; start a new page for it";
            EXPECT_FALSE(page.rows.size() == 1 && page.rows[0].empty())
                << "page " << p + 1 << " shows no text";
        }
        for (const auto& [tag, arg] : shown.tags) {
            using namespace eventscript;
            if (tag != kImg && tag != kImg2 && tag != kImgBack) continue;
            if (clearsLayer(arg)) continue;
            const std::string file = u8(pictureFile(arg));
            EXPECT_TRUE(std::filesystem::is_regular_file(kData / "img" / file))
                << u8(tag + arg) << ": data/img/" << file << " is missing";
            EXPECT_NE(plat::pictures::formatOf(readFile(kData / "img" / file)), nullptr)
                << u8(tag + arg) << ": data/img/" << file << " is not a picture the game reads";
        }
    }
}
