/*
 * Converts between UTF-8 and UTF-16 and prepares names and reasons for messages. reasonForMessage
 * masks by decoding to UTF-16, replacing units and encoding back, while nameForMessage first cuts
 * a UTF-8 name to a bounded count of code points and then passes it through that same masking.
 */
#include "platform/core/String.h"

#include <cstdint>

namespace plat {

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Above the basic plane the code point splits into a surrogate pair: U+1F600 minus 0x10000 is
// 0xF600, giving 0xD83D then 0xDE00.
void appendCodePoint(String& out, uint32_t cp) {
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}

// One to four bytes by range; U+00E9 becomes 0xC3 0xA9. Callers pass at most U+10FFFF.
void appendUtf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

}  // namespace

String fromUtf8(std::string_view bytes) {
    String out;
    out.reserve(bytes.size());
    size_t i = 0;
    const size_t n = bytes.size();
    if (n >= 3 && static_cast<unsigned char>(bytes[0]) == 0xEF &&
        static_cast<unsigned char>(bytes[1]) == 0xBB &&
        static_cast<unsigned char>(bytes[2]) == 0xBF) {
        i = 3;
    }
    while (i < n) {
        const unsigned char b0 = static_cast<unsigned char>(bytes[i]);
        if (b0 < 0x80) {
            out.push_back(b0);
            ++i;
            continue;
        }
        int len;
        uint32_t cp;
        uint32_t min;
        // These lead ranges leave out 0xC0 and 0xC1 (only overlong forms), 0xF5 and above (past
        // U+10FFFF) and stray continuation bytes, each of which becomes one U+FFFD.
        if (b0 >= 0xC2 && b0 <= 0xDF) {
            len = 2, cp = b0 & 0x1F, min = 0x80;
        } else if (b0 >= 0xE0 && b0 <= 0xEF) {
            len = 3, cp = b0 & 0x0F, min = 0x800;
        } else if (b0 >= 0xF0 && b0 <= 0xF4) {
            len = 4, cp = b0 & 0x07, min = 0x10000;
        } else {
            out.push_back(kReplacement);
            ++i;
            continue;
        }
        // Consume as many valid continuation bytes as the sequence allows; a broken
        // sequence becomes one replacement and decoding resumes at the offending byte.
        int k = 1;
        bool ok = true;
        for (; k < len; ++k) {
            if (i + k >= n) {
                ok = false;
                break;
            }
            const unsigned char b = static_cast<unsigned char>(bytes[i + k]);
            if ((b & 0xC0) != 0x80) {
                ok = false;
                break;
            }
            cp = (cp << 6) | (b & 0x3F);
        }
        // cp below min catches overlong forms (E0 80 80 decodes to 0). On a break only the k bytes
        // read are skipped: "E2 82 41" gives one U+FFFD, then 'A'.
        if (!ok || cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) {
            out.push_back(kReplacement);
            i += ok ? len : k;
            continue;
        }
        appendCodePoint(out, cp);
        i += len;
    }
    return out;
}

std::string toUtf8(StringView text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const uint32_t u = text[i];
        // A high surrogate followed by a low one is combined: D83D DE00 gives 0x10000 + (0x3D <<
        // 10) + 0x200 = U+1F600.
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
                appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (text[i + 1] - 0xDC00));
                ++i;
            } else {
                appendUtf8(out, kReplacement);
            }
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            appendUtf8(out, kReplacement);
        } else {
            appendUtf8(out, u);
        }
    }
    return out;
}

std::string nameForMessage(std::string_view utf8) {
    // Every byte not of the form 10xxxxxx counts as the start of a code point, invalid bytes
    // included, so counting them counts code points.
    auto isLead = [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; };
    size_t count = 0;
    for (char c : utf8) count += isLead(c);
    std::string cut;
    if (count <= kNameInMessage) {
        cut = utf8;
    } else {
        // The first `head` code points, "…", the last `tail`.
        const size_t head = (kNameInMessage - 1) / 2, tail = kNameInMessage - 1 - head;
        size_t headEnd = 0, seen = 0;
        while (headEnd < utf8.size() && !(isLead(utf8[headEnd]) && seen++ == head)) ++headEnd;
        size_t tailStart = utf8.size();
        // Steps back over whole code points until tail are gathered, never crossing into the head.
        for (seen = 0; tailStart > headEnd && seen < tail;)
            if (isLead(utf8[--tailStart])) ++seen;
        cut = std::string(utf8.substr(0, headEnd)) + "\xE2\x80\xA6" +
              std::string(utf8.substr(tailStart));
    }
    // Masking runs after the cut, so the kept ends and the "…" go through the same replacement.
    return reasonForMessage(cut);
}

std::string reasonForMessage(std::string_view utf8) {
    // Through UTF-16 and back: what is invalid becomes U+FFFD.
    String text = fromUtf8(utf8);
    for (char16_t& u : text) {
        // Control covers C0, DEL and C1; each unit is tested alone, so surrogate halves are never
        // replaced.
        const bool control = u < 0x20 || (u >= 0x7F && u <= 0x9F);
        const bool separator = u == 0x2028 || u == 0x2029;
        const bool bidi = (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069);
        if (control || separator || bidi) u = u'?';
    }
    return toUtf8(text);
}

// The UTF-16 form goes through UTF-8 and back, so a lone surrogate returns as U+FFFD.
String nameForMessage(StringView text) { return fromUtf8(nameForMessage(toUtf8(text))); }

}  // namespace plat
