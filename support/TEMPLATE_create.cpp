// The creation pass, and the layout reading both passes share.
#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/assets/Assets.h"
#include "platform/core/Busy.h"
#include "platform/core/Error.h"
#include "platform/core/Number.h"
#include "platform/display/Bitmap.h"
#include "platform/display/BitmapData.h"
#include "platform/display/Sprite.h"
#include "platform/geom/Matrix.h"
#include "platform/text/StyleSheet.h"
#include "platform/text/TextField.h"
#include "platform/text/TextFormat.h"
#include "platform/ui/Button.h"
#include "platform/ui/HScrollBar.h"
#include "platform/ui/VScrollBar.h"
#include "support/Color.h"
#include "support/ETC.h"
#include "support/FindBytes.h"
#include "support/TEMPLATE.h"

namespace velmo::etc {

using plat::String;

namespace {

thread_local int nestingDepth = 0;
thread_local String layoutFile;

// The running pass's count of pixels, and its index of children by name.
struct PassCount {
    bool open = false;
    bool measuring = false;
    int64_t pixels = 0;
    int objects = 0;
    int64_t text = 0;
    std::unordered_map<const plat::Sprite*,
                       std::unordered_map<String, std::shared_ptr<plat::DisplayObject>>>
        children;
};
thread_local PassCount passCount;

// " in data/x.xml" where a layout file is being read, else nothing.
String inFile() { return layoutFile.empty() ? String() : u" in " + layoutFile; }

// A name from the layout (an element's, a loop's, a picture's id), cut to a readable length.
String quoted(const String& text) { return u"\"" + plat::nameForMessage(text) + u"\""; }

// Line and column (1-based, in code points) of a byte offset into UTF-8 text.
std::pair<int, int> lineColumn(const std::string& utf8, std::ptrdiff_t offset) {
    int line = 1, column = 1;
    const std::size_t end = std::min<std::size_t>(
        static_cast<std::size_t>(std::max<std::ptrdiff_t>(offset, 0)), utf8.size());
    for (std::size_t i = 0; i < end; ++i) {
        unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c == '\n') {
            ++line;
            column = 1;
        } else if ((c & 0xC0) != 0x80) {
            ++column;
        }
    }
    return {line, column};
}

String number(long long n) { return plat::fromUtf8(std::to_string(n)); }

struct StringWriter : pugi::xml_writer {
    std::string out;
    void write(const void* data, size_t size) override {
        out.append(static_cast<const char*>(data), size);
    }
};

// text.find(needle, from) through a byte search (findBytes), many times faster on long
// texts: a repetition may hold thousands of placeholders, each replaced all over the text.
std::size_t findFast(const String& text, const String& needle, std::size_t from) {
    const char* base = reinterpret_cast<const char*>(text.data());
    const std::size_t end = text.size() * sizeof(char16_t);
    const std::size_t length = needle.size() * sizeof(char16_t);
    for (std::size_t at = from * sizeof(char16_t); at <= end;) {
        const char* hit =
            findBytes(base + at, end - at, reinterpret_cast<const char*>(needle.data()), length);
        if (!hit) return String::npos;
        const std::size_t offset = hit - base;
        if (offset % sizeof(char16_t) == 0) return offset / sizeof(char16_t);
        at = offset + 1;  // straddles two units: not a match of whole units
    }
    return String::npos;
}

// Where every occurrence of from at or after `start` in text is replaced by to; returns the
// position of the first, npos for none. Where the text would grow past `limit` characters,
// sets tooLong and leaves the text as it was.
std::size_t replaceAll(String& text, const String& from, const String& to, std::size_t start,
                       std::size_t limit, bool& tooLong) {
    std::size_t first = String::npos;
    String result;
    const bool grows = to.size() > from.size();
    for (std::size_t at = findFast(text, from, start); at != String::npos;
         at = findFast(text, from, start)) {
        if (first == String::npos) {
            first = at;
            result.assign(text, 0, at);
            start = at;
        }
        result.append(text, start, at - start);
        result += to;
        start = at + from.size();
        // What is built so far, and the rest still to copy, is already too much.
        if (grows && result.size() + (text.size() - start) > limit) {
            tooLong = true;
            return String::npos;
        }
    }
    if (first == String::npos) return first;
    result.append(text, start, String::npos);
    text = std::move(result);
    return first;
}

std::shared_ptr<plat::DisplayObject> createImg(const pugi::xml_node& element, const String& name) {
    const auto color = TEMPLATE::attribute(element, "color");
    const uint32_t fill =
        color ? static_cast<uint32_t>(color::Color::fromString(color).value_or(0).value)
              : 0xFFFFFFFFu;
    const auto widthText = TEMPLATE::attribute(element, "width");
    const auto heightText = TEMPLATE::attribute(element, "height");
    const int32_t width = widthText ? plat::parseInt(*widthText) : 100;
    const int32_t height = heightText ? plat::parseInt(*heightText) : 100;

    TEMPLATE::checkCanvas(width, height, name);
    const auto src = TEMPLATE::attribute(element, "src");
    const bool fixed = TEMPLATE::attribute(element, "fixed").has_value();
    if (src && !fixed) {
        // Shows the cached picture itself, shared with its other users; a missing one leaves
        // the bitmap empty. No canvas is kept, so none is made.
        return std::make_shared<plat::Bitmap>(plat::Assets::getBitmapData(*src));
    }
    TEMPLATE::take(static_cast<double>(width) * height, "img", name);
    auto canvas = std::make_shared<plat::BitmapData>(width, height, true, fill);
    auto bitmap = std::make_shared<plat::Bitmap>(canvas);
    if (!src) return bitmap;

    // "fixed": the picture is scaled to the canvas; without a picture there is no scale.
    auto picture = plat::Assets::getBitmapData(*src);
    if (!picture || picture->width() <= 0 || picture->height() <= 0) {
        throw plat::Error(u"img " + quoted(name) + inFile() + u": \"fixed\" needs the picture " +
                          quoted(*src) + u", which could not be read");
    }
    plat::Matrix matrix;
    matrix.scale(static_cast<double>(width) / picture->width(),
                 static_cast<double>(height) / picture->height());
    canvas->draw(*picture, matrix, std::nullopt, plat::BlendMode::NORMAL, std::nullopt, false);
    return bitmap;
}

std::shared_ptr<plat::DisplayObject> createText(const pugi::xml_node& element, const String& name) {
    auto field = ETC::createTextField(name + u":");

    plat::TextFormat format = field->getTextFormat();
    if (const auto color = TEMPLATE::attribute(element, "color")) {
        if (auto c = color::Color::fromString(color))
            format.color = static_cast<uint32_t>(c->value);
    }
    field->setTextFormat(format);

    if (const auto css = TEMPLATE::attribute(element, "StyleSheet")) {
        auto sheet = std::make_shared<plat::StyleSheet>();
        sheet->parseCSS(*css);
        field->setStyleSheet(sheet);
    }
    if (const auto file = TEMPLATE::attribute(element, "file")) {
        const String text = plat::Assets::getText(*file).value_or(u"");
        TEMPLATE::takeText(text.size(), "text", name);
        field->setText(text);
    }
    if (const auto label = TEMPLATE::attribute(element, "label")) {
        plat::setField(*field, u"label", plat::Dynamic(*label));
    }
    if (const auto text = TEMPLATE::attribute(element, "text")) {
        TEMPLATE::takeText(text->size(), "text", name);
        field->setText(*text);
    }
    if (const auto border = TEMPLATE::attribute(element, "bordercolor")) {
        field->setBorder(true);
        field->setBorderColor(
            static_cast<uint32_t>(color::Color::fromString(border).value_or(0).value));
    }
    if (const auto bg = TEMPLATE::attribute(element, "bgcolor")) {
        field->setBackground(true);
        field->setBackgroundColor(
            static_cast<uint32_t>(color::Color::fromString(bg).value_or(0).value));
    }
    return field;
}

template <class Bar>
std::shared_ptr<plat::DisplayObject> createScrollBar(const pugi::xml_node& element) {
    const auto value = TEMPLATE::attribute(element, "value");
    const auto minimum = TEMPLATE::attribute(element, "minimum");
    const auto maximum = TEMPLATE::attribute(element, "maximum");
    // The value is read as an integer: a fraction in the text is cut off.
    return std::make_shared<Bar>(value ? static_cast<double>(plat::parseInt(*value)) : 0.0,
                                 minimum ? plat::parseFloat(*minimum) : 0.0,
                                 maximum ? plat::parseFloat(*maximum) : 1.0);
}

std::shared_ptr<plat::DisplayObject> createButton(const pugi::xml_node& element,
                                                  const String& name) {
    auto button = std::make_shared<plat::Button>();
    // A format object of its own for every state.
    for (auto state : {plat::ButtonState::UP, plat::ButtonState::HOVER, plat::ButtonState::DOWN,
                       plat::ButtonState::DISABLED}) {
        button->setTextFormatForState(state, ETC::getDefTextFormat());
    }
    const String text = TEMPLATE::attribute(element, "label")
                            .value_or(TEMPLATE::attribute(element, "text").value_or(name));
    TEMPLATE::takeText(text.size(), "button", name);
    button->setText(text);
    return button;
}

void runLoop(plat::Sprite& parent, const pugi::xml_node& loop,
             const std::optional<LoopData>& loopData) {
    const plat::RecordPtr repetitions = TEMPLATE::loopRecord(loop, loopData);
    if (!repetitions) return;
    const String loopId = *TEMPLATE::attribute(loop, "id");

    StringWriter writer;
    loop.print(writer, "", pugi::format_raw, pugi::encoding_utf8);
    const String printed = plat::fromUtf8(writer.out);

    for (const auto& [key, item] : repetitions->fields()) {
        const String text = TEMPLATE::substitute(printed, item, key, loopId);
        pugi::xml_document doc;
        const pugi::xml_node repeated = TEMPLATE::parseText(
            doc, text, u"loop " + quoted(loopId) + u", repetition " + quoted(key) + inFile());
        TEMPLATE::addStage2Xml(parent, repeated, key + u"_", std::nullopt);
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Shared by both passes
// ---------------------------------------------------------------------------------------

TEMPLATE::Nesting::Nesting(const pugi::xml_node& element) {
    if (nestingDepth >= maxNesting) {
        throw plat::Error(u"Layout nested too deeply" + inFile() + u": <" +
                          plat::fromUtf8(element.name()) + u"> is more than " + number(maxNesting) +
                          u" levels down");
    }
    ++nestingDepth;
}

TEMPLATE::Nesting::~Nesting() { --nestingDepth; }

String TEMPLATE::currentFile() { return layoutFile; }

TEMPLATE::FileScope::FileScope(const String& file) : previous_(layoutFile) { layoutFile = file; }

TEMPLATE::FileScope::~FileScope() { layoutFile = previous_; }

std::optional<String> TEMPLATE::attribute(const pugi::xml_node& element, const char* name) {
    const pugi::xml_attribute a = element.attribute(name);
    if (!a) return std::nullopt;
    return plat::fromUtf8(a.value());
}

pugi::xml_node TEMPLATE::parseText(pugi::xml_document& doc, const String& text,
                                   const String& where) {
    const std::string utf8 = plat::toUtf8(text);
    const pugi::xml_parse_result result =
        doc.load_buffer(utf8.data(), utf8.size(), pugi::parse_default, pugi::encoding_utf8);
    if (result.status == pugi::status_no_document_element) {
        throw plat::Error(where + u": no root element");
    }
    if (!result) {
        const auto [line, column] = lineColumn(utf8, result.offset);
        throw plat::Error(where + u", line " + number(line) + u", column " + number(column) +
                          u": " + plat::fromUtf8(result.description()));
    }
    pugi::xml_node root = doc.document_element();
    if (!root) throw plat::Error(where + u": no root element");
    return root;
}

pugi::xml_node TEMPLATE::loadLayout(pugi::xml_document& doc, const String& layoutName) {
    const String file = u"data/" + layoutName + u".xml";
    const std::optional<String> text = plat::Assets::getText(file, maxLayoutBytes);
    if (!text) throw plat::Error(u"Layout file " + file + u" not found");
    return parseText(doc, *text, file);
}

plat::RecordPtr TEMPLATE::loopRecord(const pugi::xml_node& loop,
                                     const std::optional<LoopData>& loopData) {
    const auto id = attribute(loop, "id");
    if (!id) {
        // The error's own text, after the file's name as parse errors have it.
        const String file = currentFile();
        throw plat::Error((file.empty() ? String() : file + u": ") + plat::fromUtf8(loop.name()) +
                          u" is missing attribute " + u"id");
    }
    // No loop data at all counts as no entry: no repetitions.
    if (!loopData) return nullptr;
    auto found = loopData->find(*id);
    return found == loopData->end() ? nullptr : found->second;
}

namespace {

// The names of the placeholders in a value that the scan reads again once the value is in
// place: those starting at its third unit or later, closed within the value.
std::vector<String> rescanned(const String& value) {
    std::vector<String> names;
    for (std::size_t p = value.find(u"${", 2); p != String::npos; p = value.find(u"${", p + 2)) {
        const std::size_t e = value.find(u'}', p);
        if (e == String::npos) break;
        names.push_back(value.substr(p + 2, e - (p + 2)));
    }
    return names;
}

}  // namespace

void TEMPLATE::checkCanvas(double width, double height, const String& name) {
    if (width >= 0 && height >= 0 &&
        plat::BitmapData::sizeAllowed(static_cast<int64_t>(std::min(width, 1e18)),
                                      static_cast<int64_t>(std::min(height, 1e18))))
        return;
    const String size =
        number(static_cast<long long>(width)) + u" x " + number(static_cast<long long>(height));
    if (width < 0 || height < 0)
        throw plat::Error(u"img " + quoted(name) + inFile() + u": the size " + size +
                          u" is negative");
    throw plat::Error(u"img " + quoted(name) + inFile() + u": a canvas of " + size +
                      u" pixels is larger than a picture may be");
}

void TEMPLATE::take(double pixels, const char* kind, const String& name) {
    // Saturates: a text field may be given any size, NaN counts as nothing.
    constexpr double most = double(maxLayoutPixels) * 4;
    const int64_t add = pixels > 0 ? static_cast<int64_t>(std::min(pixels, most)) : 0;
    int64_t alone = 0;
    int64_t& total = passCount.open ? passCount.pixels : alone;
    total = std::min<int64_t>(total + add, static_cast<int64_t>(most));
    if (total <= maxLayoutPixels || (passCount.open && passCount.measuring)) return;
    throw plat::Error(plat::fromUtf8(kind) + u" " + quoted(name) + inFile() +
                      u": the layout's canvases and fields come to more than " +
                      number(maxLayoutPixels) + u" pixels (" + number(maxLayoutPixels * 4 >> 20) +
                      u" MiB)");
}

void TEMPLATE::countObject(const char* kind, const String& name) {
    if (!passCount.open || ++passCount.objects <= maxLayoutObjects) return;
    throw plat::Error(plat::fromUtf8(kind) + u" " + quoted(name) + inFile() +
                      u": the layout makes more than " + number(maxLayoutObjects) + u" objects");
}

void TEMPLATE::takeText(std::size_t units, const char* kind, const String& name) {
    int64_t alone = 0;
    int64_t& total = passCount.open ? passCount.text : alone;
    total = std::min<int64_t>(total + static_cast<int64_t>(std::min<std::size_t>(units, 1 << 30)),
                              maxLayoutText + 1);
    if (total <= maxLayoutText) return;
    throw plat::Error(plat::fromUtf8(kind) + u" " + quoted(name) + inFile() +
                      u": the layout's fields and buttons hold more than " + number(maxLayoutText) +
                      u" characters");
}

TEMPLATE::Tally::Tally(bool measuring) : opened_(!passCount.open) {
    if (!opened_) return;
    passCount.open = true;
    passCount.measuring = measuring;
    passCount.pixels = 0;
    passCount.objects = 0;
    passCount.text = 0;
}

TEMPLATE::Tally::~Tally() {
    if (!opened_) return;
    passCount.open = false;
    passCount.measuring = false;
    passCount.children.clear();
}

int64_t TEMPLATE::Tally::pixels() { return passCount.pixels; }

bool TEMPLATE::Tally::measuring() { return passCount.open && passCount.measuring; }

std::shared_ptr<plat::DisplayObject> TEMPLATE::Tally::child(plat::Sprite& container,
                                                            const String& name) {
    if (!passCount.open) return container.getChildByName(name);
    auto [at, made] = passCount.children.try_emplace(&container);
    auto& index = at->second;
    if (made) {
        // The first child of each name, as getChildByName finds it.
        for (int i = 0; i < container.numChildren(); ++i) {
            std::shared_ptr<plat::DisplayObject> c = container.getChildAt(i);
            index.try_emplace(c->name(), std::move(c));
        }
    }
    const auto found = index.find(name);
    return found == index.end() ? nullptr : found->second;
}

String TEMPLATE::substitute(const String& text, const plat::Dynamic& item, const String& key,
                            const String& loopId) {
    const plat::RecordPtr fields = item.asRecord();
    // What a placeholder's name is replaced by: a field of the item first, then the key and
    // the loop's id; none for any other name.
    std::map<String, String, std::less<>> values;
    if (fields) {
        for (const auto& [n, v] : fields->fields())
            values.emplace(n, v.isNull() ? String() : v.toString());
    }
    values.emplace(u"id", key);
    values.emplace(u"motoid", loopId);

    // A value that brings back, where the scan reads it again, a placeholder whose value
    // leads back to it makes the text grow without end. Such names are found before anything
    // is replaced, by peeling off every name whose value leads only to names that end.
    std::map<String, std::size_t> waitingFor;  // names brought that are not known to end
    std::map<String, std::vector<String>> broughtBy;
    std::vector<String> ends;
    for (const auto& [n, v] : values) {
        std::size_t& waiting = waitingFor[n];
        for (const String& m : rescanned(v)) {
            if (!values.count(m)) continue;  // stays as it is
            ++waiting;
            broughtBy[m].push_back(n);
        }
        if (waiting == 0) ends.push_back(n);
    }
    while (!ends.empty()) {
        const String m = std::move(ends.back());
        ends.pop_back();
        for (const String& n : broughtBy[m])
            if (--waitingFor[n] == 0) ends.push_back(n);
    }
    // One of them raises when the scan meets it a second time, not before: a shorter value
    // replaced in between can still pull the rest of the text back behind the scan.
    auto endless = [&](const String& n) { return waitingFor[n] != 0; };
    // Still limits, for what the names alone do not show: placeholders that values make
    // together with the text around them, or that come back at their value's first units
    // while copies of them further on keep the scan going. The length bounds the text that
    // results: no replacement may make it longer.
    constexpr std::size_t maxLength = 1'000'000;
    constexpr std::size_t maxTimesOneName = 1'000;
    std::map<String, std::size_t> times;

    String t = text;
    // No "${" starts before `lowest`, so a replacement all over the text searches only from
    // there: where every placeholder so far was replaced, that is the scan's own place.
    std::size_t lowest = 0;
    std::size_t p = t.find(u"${");
    // The first "}" at or after p, found again only once p passes it or the text changes: a
    // long run of "${" before one far "}" is read once, not once for each of them.
    std::size_t e = String::npos;
    bool eKnown = false;
    while (p != String::npos && p >= 1) {
        if (!eKnown || e < p) {
            e = t.find(u'}', p);
            eKnown = true;
        }
        // No "}" from here on: the text changes only where one closes a placeholder.
        if (e == String::npos) break;
        const auto value = values.find(plat::StringView(t).substr(p + 2, e - (p + 2)));
        if (value != values.end()) {
            const String n = value->first;
            eKnown = false;
            std::size_t& count = times[n];
            if ((count > 0 && endless(n)) || count >= maxTimesOneName) {
                throw plat::Error(u"loop " + quoted(loopId) + inFile() + u", repetition " +
                                  quoted(key) + u": the placeholder ${" + n +
                                  u"} keeps coming back in its own value");
            }
            ++count;
            lowest = findFast(t, u"${", lowest);
            bool tooLong = false;
            const std::size_t first =
                replaceAll(t, u"${" + n + u"}", value->second, lowest, maxLength, tooLong);
            if (tooLong) {
                throw plat::Error(u"loop " + quoted(loopId) + inFile() + u", repetition " +
                                  quoted(key) + u": filling ${" + n +
                                  u"} makes the text longer than " + number(maxLength) +
                                  u" characters");
            }
            // Only a "${" that the value's first unit completes can now start before it.
            if (first == lowest && lowest > 0) --lowest;
        }
        p = t.find(u"${", p + 2);
    }
    return t;
}

// ---------------------------------------------------------------------------------------
// Creation pass
// ---------------------------------------------------------------------------------------

void TEMPLATE::addStage(plat::Sprite& parent, const String& layoutName,
                        const std::optional<String>& namePrefix,
                        const std::optional<LoopData>& loopData) {
    FileScope scope(u"data/" + layoutName + u".xml");
    pugi::xml_document doc;
    const pugi::xml_node root = loadLayout(doc, layoutName);
    addStage2Xml(parent, root, namePrefix.value_or(u""), loopData);
}

void TEMPLATE::addStage2Xml(plat::Sprite& parent, const pugi::xml_node& element,
                            const std::optional<String>& namePrefix,
                            const std::optional<LoopData>& loopData) {
    Nesting nesting(element);
    Tally tally;
    const String prefix = namePrefix.value_or(u"");
    double offset = 0;
    for (pugi::xml_node child = element.first_child(); child; child = child.next_sibling()) {
        if (child.type() != pugi::node_element) continue;
        // A layout of many thousand parts takes a while: a request to quit is answered.
        plat::busy::poll();
        const String name = prefix + attribute(child, "name").value_or(u"");
        const std::string kind = child.name();

        std::shared_ptr<plat::DisplayObject> object;
        if (kind == "loop") {
            runLoop(parent, child, loopData);
            continue;
        }
        static constexpr const char* kinds[] = {"sprite",     "img",        "text",
                                                "Vscrollbar", "Hscrollbar", "button"};
        if (std::find(std::begin(kinds), std::end(kinds), kind) != std::end(kinds))
            countObject(kind.c_str(), name);
        if (kind == "sprite") {
            auto sprite = std::make_shared<plat::Sprite>();
            sprite->setName(name);
            // Prefixes do not accumulate: the children carry the sprite's "id" only.
            addStage2Xml(*sprite, child, attribute(child, "id").value_or(u""), std::nullopt);
            object = sprite;
        } else if (kind == "img") {
            object = createImg(child, name);
        } else if (kind == "text") {
            object = createText(child, name);
        } else if (kind == "Vscrollbar") {
            object = createScrollBar<plat::VScrollBar>(child);
        } else if (kind == "Hscrollbar") {
            object = createScrollBar<plat::HScrollBar>(child);
        } else if (kind == "button") {
            object = createButton(child, name);
        } else {
            continue;
        }
        // A text field or a control draws into a bitmap of its own size.
        if (kind != "sprite" && kind != "img")
            take(object->width() * object->height(), kind.c_str(), name);
        object->setName(name);
        object->setY(offset);
        offset += object->height();
        parent.addChild(object);
    }
}

}  // namespace velmo::etc
