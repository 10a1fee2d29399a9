// Both layout passes over a fuzzed layout, the way the game runs them: the creation pass
// builds the tree, the positioning pass places it for a window size and scale.
//
// Input: the layout text up to the first NUL. After it: three bytes for the base width,
// height and scale, then loop data, one line each: "#key" starts a repetition of the loop
// "l", "name=value" adds a field to the current one, and "name*count=value" one holding the
// value count times over: as values go into a repetition unescaped, a small input can make
// a layout of as many objects and pixels as a layout may hold, and more.
#include <memory>

#include "fuzz/entries/Entries.h"
#include "fuzz/entries/TempFolder.h"
#include "platform/assets/AssetLibrary.h"
#include "platform/assets/Assets.h"
#include "platform/core/Dynamic.h"
#include "platform/core/Error.h"
#include "platform/core/Number.h"
#include "platform/display/BitmapData.h"
#include "platform/display/Sprite.h"
#include "platform/text/Font.h"
#include "support/ETC.h"
#include "support/TEMPLATE.h"

namespace q2fuzz {

namespace {

using plat::String;

constexpr const char16_t* kFontId = velmo::etc::ETC::kStageFontId;

// The library "default" over the temporary folder: the stage font, the layout "fuzz", two
// small pictures (the game's ids) and a text file.
void installLibrary() {
    const auto& root = tempFolder();
    const std::filesystem::path font = root / plat::toUtf8(kFontId);
    std::filesystem::create_directories(font.parent_path());
    // A copy where the system makes no links for everyone (Windows).
    std::error_code ec;
    std::filesystem::create_symlink(Q2_FONT_MINCHO, font, ec);
    if (ec) std::filesystem::copy_file(Q2_FONT_MINCHO, font, ec);
    writeFile(root / "data/img/setting_tab.png",
              plat::BitmapData(6, 3, true, 0x80FF8000u).encodePng());
    writeFile(root / "data/img/text_back.png",
              plat::BitmapData(1, 9, false, 0xFF102030u).encodePng());
    writeFile(root / "data/t.txt", "a line\nanother line");
    using plat::AssetType;
    std::vector<plat::AssetLibrary::Entry> entries{
        {kFontId, kFontId, AssetType::FONT, u"", false},
        {u"data/fuzz.xml", u"data/fuzz.xml", AssetType::TEXT, u"", false},
        {u"data/img/setting_tab.png", u"data/img/setting_tab.png", AssetType::IMAGE, u"", false},
        {u"data/img/text_back.png", u"data/img/text_back.png", AssetType::IMAGE, u"", false},
        {u"data/t.txt", u"data/t.txt", AssetType::TEXT, u"", false},
    };
    plat::Assets::registerLibrary(
        u"default", std::make_shared<plat::AssetLibrary>(std::move(entries),
                                                         plat::fromUtf8(root.string() + "/")));
    plat::Font::registerFont(std::make_shared<plat::Font>(
        u"BIZ UDPMincho", plat::fromUtf8(root.string()) + u"/" + kFontId));
}

constexpr size_t kMaxRepeated = 1'100'000;

velmo::etc::LoopData loopData(const String& lines) {
    auto repetitions = std::make_shared<plat::Record>();
    plat::RecordPtr item;
    size_t start = 0;
    while (start < lines.size()) {
        size_t end = lines.find(u'\n', start);
        if (end == String::npos) end = lines.size();
        const String line = lines.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line[0] == u'#') {
            item = std::make_shared<plat::Record>();
            repetitions->set(line.substr(1), item);
        } else if (const size_t eq = line.find(u'='); item && eq != String::npos) {
            String name = line.substr(0, eq);
            const String value = line.substr(eq + 1);
            String field = value;
            if (const size_t star = name.rfind(u'*'); star != String::npos && !value.empty()) {
                const int32_t count = plat::parseInt(name.substr(star + 1));
                name.resize(star);
                // Up to the length a repetition's text may reach, and a little past it.
                for (int32_t i = 1; i < count && field.size() <= kMaxRepeated; ++i) field += value;
            }
            item->set(name, field);
        }
    }
    return {{u"l", repetitions}};
}

}  // namespace

void layout(const uint8_t* data, size_t size) {
    static const bool installed = (installLibrary(), true);
    (void)installed;

    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const size_t nul = bytes.find('\0');
    std::string tail = nul == std::string::npos ? std::string() : bytes.substr(nul + 1);
    writeFile(tempFolder() / "data/fuzz.xml", bytes.substr(0, nul));

    // The game's landscape base size and scale unless the input says otherwise.
    double width = 1200, height = 800, scale = 1;
    if (tail.size() >= 3) {
        width = static_cast<uint8_t>(tail[0]) * 8.0;
        height = static_cast<uint8_t>(tail[1]) * 8.0;
        scale = static_cast<uint8_t>(tail[2]) / 64.0;
        tail.erase(0, 3);
    }
    const velmo::etc::LoopData loops = loopData(plat::fromUtf8(tail));

    plat::Sprite stage;
    try {
        velmo::etc::TEMPLATE::addStage(stage, u"fuzz", std::nullopt, loops);
    } catch (const plat::Error&) {
        // A refused layout: the game shows the message and stops. What was built stays.
    }
    try {
        velmo::etc::TEMPLATE::posStage(&stage, u"fuzz", String(), width, height, 0.0, 0.0, scale,
                                       loops);
    } catch (const plat::Error&) {
    }
}

}  // namespace q2fuzz
