// Prints libunibreak's line-break opportunities for every line of the given UTF-8 files, as
// the game's text layout asks for them (UTF-16, no language), so that two builds of the
// library can be compared: scripts/check-linebreaks builds it for Linux and for Windows.
// Each output line is "<file>:<line>: <one digit per UTF-16 unit>" (libunibreak's codes:
// 0 must break, 1 may break, 2 no break, 3 inside a character).
#include <linebreak.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// UTF-8 to UTF-16; a malformed sequence becomes U+FFFD, as the game reads text.
std::u16string toUtf16(const std::string& s) {
    std::u16string out;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = s[i];
        char32_t cp = 0xFFFD;
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (n == 0 || i + n > s.size()) {
            ++i;
        } else {
            cp = n == 1 ? c : c & (0x7F >> n);
            bool ok = true;
            for (size_t k = 1; k < n; ++k) {
                const unsigned char d = s[i + k];
                if ((d >> 6) != 2) ok = false;
                cp = (cp << 6) | (d & 0x3F);
            }
            i += ok ? n : 1;
            if (!ok || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) cp = 0xFFFD;
        }
        if (cp >= 0x10000) {
            out += char16_t(0xD800 + ((cp - 0x10000) >> 10));
            out += char16_t(0xDC00 + ((cp - 0x10000) & 0x3FF));
        } else {
            out += char16_t(cp);
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    init_linebreak();
    int status = 0;
    for (int a = 1; a < argc; ++a) {
        FILE* f = std::fopen(argv[a], "rb");
        if (!f) {
            std::fprintf(stderr, "cannot open %s\n", argv[a]);
            status = 1;
            continue;
        }
        std::string text;
        char buf[4096];
        for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
        std::fclose(f);
        if (text.compare(0, 3, "\xEF\xBB\xBF") == 0) text.erase(0, 3);
        // One paragraph per line, split at CR, LF and CR LF as the text layout does.
        size_t line = 1;
        for (size_t i = 0; i <= text.size();) {
            size_t j = text.find_first_of("\r\n", i);
            if (j == std::string::npos) j = text.size();
            const std::u16string u = toUtf16(text.substr(i, j - i));
            std::vector<char> breaks(u.size());
            if (!u.empty())
                set_linebreaks_utf16(reinterpret_cast<const utf16_t*>(u.data()), u.size(), nullptr,
                                     breaks.data());
            std::string codes;
            for (char b : breaks) codes += char('0' + b);
            std::printf("%s:%zu: %s\n", argv[a], line, codes.c_str());
            if (j < text.size() && text[j] == '\r' && j + 1 < text.size() && text[j + 1] == '\n')
                ++j;
            i = j + 1;
            ++line;
        }
    }
    return status;
}
