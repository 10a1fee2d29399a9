/*
 * Parses CSS text into a list of lowercased selectors, each holding a record of camel-cased
 * property names and their raw string values, and turns such records into text formats. parseCSS()
 * strips comments, then splits rules at braces, declarations at semicolons and selector lists at
 * commas. Each rule is merged into any style its selector already has, through getStyle() and
 * setStyle(). Every setStyle() and clear() bumps a version counter. toTextFormat() reads only a
 * few properties and ignores values that do not parse.
 */
#include "platform/text/StyleSheet.h"

#include <cmath>

#include "platform/core/Number.h"

namespace plat {

namespace {

bool isBlank(char16_t c) {
    // These are CSS's whitespace characters; other Unicode spaces are kept as content.
    return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f';
}

String trim(StringView s) {
    size_t b = 0, e = s.size();
    while (b < e && isBlank(s[b])) ++b;
    while (e > b && isBlank(s[e - 1])) --e;
    return String(s.substr(b, e - b));
}

// Changes ASCII letters only; every other character passes through unchanged.
String lower(String s) {
    for (char16_t& c : s) {
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    }
    return s;
}

// A hyphen capitalises the next letter unless nothing has been written yet: "font-size" gives
// "fontSize" and "-moz-x" gives "mozX". A hyphen before a non-letter is simply dropped.
String camelCase(const String& name) {
    String out;
    bool up = false;
    for (char16_t c : lower(name)) {
        if (c == u'-') {
            up = !out.empty();
            continue;
        }
        if (up && c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
        up = false;
        out += c;
    }
    return out;
}

String withoutComments(const String& css) {
    String out;
    for (size_t i = 0; i < css.size(); ++i) {
        if (css[i] == u'/' && i + 1 < css.size() && css[i + 1] == u'*') {
            const size_t end = css.find(u"*/", i + 2);
            if (end == String::npos) break;
            i = end + 1;
            continue;
        }
        out += css[i];
    }
    return out;
}

// Accepts "#" or "0x" followed by exactly three or six hex digits, in any case; anything else
// reads as no colour.
std::optional<uint32_t> readColor(const String& text) {
    String v = lower(trim(text));
    if (v.starts_with(u"#"))
        v = v.substr(1);
    else if (v.starts_with(u"0x"))
        v = v.substr(2);
    else
        return std::nullopt;
    if (v.size() != 3 && v.size() != 6) return std::nullopt;
    uint32_t rgb = 0;
    for (char16_t c : v) {
        int d;
        if (c >= u'0' && c <= u'9')
            d = c - u'0';
        else if (c >= u'a' && c <= u'f')
            d = c - u'a' + 10;
        else
            return std::nullopt;
        rgb = rgb * 16 + d;
        // For "#f80": f gives 0xff, 8 gives 0xff88, and 0 gives 0xff8800.
        if (v.size() == 3) rgb = rgb * 16 + d;  // #rgb is #rrggbb
    }
    return rgb;
}

std::optional<double> readLength(const String& text) {
    const String v = lower(trim(text));
    // "normal" reads as 0; anything else goes through parseFloat and is refused only when the
    // result is not finite.
    if (v == u"normal") return 0.0;
    const double d = parseFloat(v);
    if (!std::isfinite(d)) return std::nullopt;
    return d;
}

// Keeps the first entry of a font list and strips one pair of matching quotes, so "'Noto Sans',
// serif" gives "Noto Sans".
String firstFamily(const String& text) {
    String v = text;
    if (size_t comma = v.find(u','); comma != String::npos) v = v.substr(0, comma);
    v = trim(v);
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front()) {
        v = v.substr(1, v.size() - 2);
    }
    return trim(v);
}

}  // namespace

void StyleSheet::parseCSS(const String& cssText) {
    const String css = withoutComments(cssText);
    size_t pos = 0;
    while (pos < css.size()) {
        const size_t open = css.find(u'{', pos);
        if (open == String::npos) break;
        size_t close = css.find(u'}', open + 1);
        // An unclosed rule takes the rest of the text as its body, and the loop then ends.
        if (close == String::npos) close = css.size();
        const String selectors = css.substr(pos, open - pos);
        const String body = css.substr(open + 1, close - open - 1);
        pos = close + 1;

        Record style;
        size_t d = 0;
        while (d < body.size()) {
            size_t semi = body.find(u';', d);
            if (semi == String::npos) semi = body.size();
            const String decl = body.substr(d, semi - d);
            d = semi + 1;
            const size_t colon = decl.find(u':');
            // A declaration without a colon, or with an empty name, is skipped without affecting
            // the others.
            if (colon == String::npos) continue;
            const String name = trim(StringView(decl).substr(0, colon));
            if (name.empty()) continue;
            style.set(camelCase(name), trim(StringView(decl).substr(colon + 1)));
        }

        size_t s = 0;
        // The <= makes the loop also read the text after the last comma, or the whole list when
        // there is no comma; empty entries, as in "a,,b", are skipped.
        while (s <= selectors.size()) {
            size_t comma = selectors.find(u',', s);
            if (comma == String::npos) comma = selectors.size();
            const String selector = lower(trim(StringView(selectors).substr(s, comma - s)));
            s = comma + 1;
            if (selector.empty()) continue;
            // The existing style is copied and this rule's properties are written over it, so
            // "p{color:red} p{font-size:2}" leaves p with both properties.
            Record merged = getStyle(selector).value_or(Record{});
            for (const auto& [k, v] : style.fields()) merged.set(k, v);
            // setStyle bumps the version for each selector, so one rule with three selectors
            // raises it by three.
            setStyle(selector, merged);
        }
    }
}

std::optional<Record> StyleSheet::getStyle(const String& name) const {
    const String key = lower(name);
    for (const auto& [n, r] : styles_) {
        if (n == key) return r;
    }
    return std::nullopt;
}

// The version is bumped even when the style is unchanged, and a replaced style keeps its place in
// the order.
void StyleSheet::setStyle(const String& name, const Record& style) {
    const String key = lower(name);
    ++version_;
    for (auto& [n, r] : styles_) {
        if (n == key) {
            r = style;
            return;
        }
    }
    styles_.emplace_back(key, style);
}

std::vector<String> StyleSheet::styleNames() const {
    std::vector<String> names;
    for (const auto& [n, r] : styles_) names.push_back(n);
    return names;
}

void StyleSheet::clear() {
    styles_.clear();
    ++version_;
}

TextFormat StyleSheet::toTextFormat(const Record& style) {
    TextFormat f;
    // Accepts string values, and numbers in their string form; any other kind of value reads as
    // absent.
    auto text = [&](StringView name) -> std::optional<String> {
        const Dynamic* v = style.find(name);
        if (!v) return std::nullopt;
        if (v->isString()) return v->asString();
        if (v->isNumber()) return v->toString();
        return std::nullopt;
    };
    if (auto v = text(u"color")) f.color = readColor(*v);
    if (auto v = text(u"fontSize")) {
        // Only a positive size is taken, so the 0 that "normal" reads as is ignored.
        if (auto n = readLength(*v); n && *n > 0) f.size = n;
    }
    if (auto v = text(u"fontFamily")) {
        if (String family = firstFamily(*v); !family.empty()) f.font = family;
    }
    // An unreadable value leaves these fields unset in the fresh format.
    if (auto v = text(u"letterSpacing")) f.letterSpacing = readLength(*v);
    if (auto v = text(u"marginLeft")) f.leftMargin = readLength(*v);
    // An unknown alignment word leaves the alignment unset.
    if (auto v = text(u"textAlign")) {
        const String a = lower(trim(*v));
        if (a == u"left")
            f.align = TextFormatAlign::LEFT;
        else if (a == u"right")
            f.align = TextFormatAlign::RIGHT;
        else if (a == u"center")
            f.align = TextFormatAlign::CENTER;
        else if (a == u"justify")
            f.align = TextFormatAlign::JUSTIFY;
    }
    return f;
}

TextFormat StyleSheet::fieldFormat() const {
    TextFormat f;
    // A selector the sheet lacks contributes nothing.
    for (const char16_t* selector : {u"*", u"body", u"p"}) {
        if (auto style = getStyle(selector)) f.merge(toTextFormat(*style));
    }
    return f;
}

}  // namespace plat
