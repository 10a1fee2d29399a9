#include "components/NovelBorn.h"

#define PCRE2_CODE_UNIT_WIDTH 16
#include <pcre2.h>

#include <algorithm>
#include <memory>

#include "platform/core/Busy.h"
#include "platform/core/Error.h"
#include "support/ETC.h"

namespace velmo::game {

using plat::String;
using velmo::etc::ETC;

namespace {

bool isTrimmed(char16_t u) { return (u >= 9 && u <= 13) || u == 32; }

plat::StringView trimmed(plat::StringView s) {
    size_t b = 0, e = s.size();
    while (b < e && isTrimmed(s[b])) ++b;
    while (e > b && isTrimmed(s[e - 1])) --e;
    return s.substr(b, e - b);
}

String trim(plat::StringView s) { return String(trimmed(s)); }

void trimInPlace(String& s) {
    const plat::StringView t = trimmed(s);
    const size_t front = static_cast<size_t>(t.data() - s.data());
    s.resize(front + t.size());
    s.erase(0, front);
}

// Trimmed, then CR LF -> CR, then LF -> CR.
String normalise(const String& script) {
    const plat::StringView t = trimmed(script);
    String out;
    out.reserve(t.size());
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] == u'\r' && i + 1 < t.size() && t[i + 1] == u'\n') {
            out.push_back(u'\r');
            ++i;
        } else if (t[i] == u'\n') {
            out.push_back(u'\r');
        } else {
            out.push_back(t[i]);
        }
    }
    return out;
}

size_t codePointUnits(plat::StringView s, size_t i) {
    return s[i] >= 0xD800 && s[i] <= 0xDBFF && i + 1 < s.size() ? 2 : 1;
}

template <typename F>
const F& need(const F& f, const char16_t* what) {
    if (!f) throw plat::Error(String(u"NovelBorn: no ") + what + u" callback; call set first");
    return f;
}

struct CodeFree {
    void operator()(pcre2_code* c) const { pcre2_code_free(c); }
};
struct MatchDataFree {
    void operator()(pcre2_match_data* m) const { pcre2_match_data_free(m); }
};
using Code = std::unique_ptr<pcre2_code, CodeFree>;
using MatchData = std::unique_ptr<pcre2_match_data, MatchDataFree>;

// The backlog patterns: UTF, UCP and caseless. Null when the text is no valid pattern.
Code compile(const String& pattern) {
    int error = 0;
    PCRE2_SIZE offset = 0;
    return Code(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.data()), pattern.size(),
                              PCRE2_UTF | PCRE2_UCP | PCRE2_CASELESS, &error, &offset, nullptr));
}

PCRE2_SPTR subject(const String& s) { return reinterpret_cast<PCRE2_SPTR>(s.data()); }

// Text without any character that has a meaning in a pattern.
bool isLiteral(const String& s) {
    for (char16_t c : s) {
        switch (c) {
            case u'\\':
            case u'^':
            case u'$':
            case u'.':
            case u'|':
            case u'?':
            case u'*':
            case u'+':
            case u'(':
            case u')':
            case u'[':
            case u']':
            case u'{':
            case u'}':
                return false;
            default:
                break;
        }
    }
    return true;
}

// No lone surrogates (the matcher refuses such a subject).
bool validUtf16(const String& s) {
    for (size_t i = 0; i < s.size(); ++i) {
        const char16_t u = s[i];
        if (u >= 0xD800 && u <= 0xDBFF) {
            if (i + 1 >= s.size() || s[i + 1] < 0xDC00 || s[i + 1] > 0xDFFF) return false;
            ++i;
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            return false;
        }
    }
    return true;
}

}  // namespace

void PageList::insert(size_t at, String page) {
    at = std::min(at, size());
    // Move the split to `at`; reading goes forward, so this is a step or two each time.
    while (front_.size() > at) {
        back_.push_back(std::move(front_.back()));
        front_.pop_back();
    }
    while (front_.size() < at) {
        front_.push_back(std::move(back_.back()));
        back_.pop_back();
    }
    back_.push_back(std::move(page));
}

void PageList::append(std::vector<String> pages) {
    if (back_.empty()) {
        front_.insert(front_.end(), std::make_move_iterator(pages.begin()),
                      std::make_move_iterator(pages.end()));
        return;
    }
    back_.insert(back_.begin(), std::make_move_iterator(pages.rbegin()),
                 std::make_move_iterator(pages.rend()));
}

std::vector<String> PageList::toVector() const { return {begin(), end()}; }

bool operator==(const PageList& a, const PageList& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

bool operator==(const PageList& a, const std::vector<String>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

void NovelBorn::set(RevealFunc showChar, RevealFunc showAll, BreakFunc br, BreakFunc stop,
                    TagFunc tag, const std::optional<String>& brSplit,
                    const std::optional<String>& split, std::vector<String> tags) {
    set(std::move(showChar), std::move(showAll), std::move(br), std::move(stop), std::move(tag),
        brSplit, split, std::make_shared<std::vector<String>>(std::move(tags)));
}

void NovelBorn::set(RevealFunc showChar, RevealFunc showAll, BreakFunc br, BreakFunc stop,
                    TagFunc tag, const std::optional<String>& brSplit,
                    const std::optional<String>& split, std::shared_ptr<std::vector<String>> tags) {
    showFunc_char = std::move(showChar);
    showFunc_all = std::move(showAll);
    brFunc = std::move(br);
    stopFunc = std::move(stop);
    tagFunc = std::move(tag);
    br_split_str = brSplit.value_or(u"\r");
    split_str = split.value_or(u"\r\r");
    tag_list = std::move(tags);
}

void NovelBorn::reSize_set(int32_t x, int32_t y) {
    max_x = x;
    max_y = y;
}

std::vector<String> NovelBorn::checkStr(const std::optional<String>& script) const {
    return ETC::TextSplit(normalise(script.value_or(String())), split_str);
}

void NovelBorn::start(const std::optional<String>& script, int32_t) {
    eventUnits_ = (script ? script->size() : 0) + 1;
    allBlocks = checkStr(script);
    blockC = 0;
    finFlag = false;
    logF = true;
    setBlock();
}

bool NovelBorn::add_nextFile(const std::optional<String>& script) {
    const size_t units = (script ? script->size() : 0) + 1;
    if (units > maxEventUnits - std::min(eventUnits_, maxEventUnits)) return false;
    eventUnits_ += units;
    allBlocks.append(checkStr(script));
    return true;
}

void NovelBorn::reStart() { setBlock(); }

void NovelBorn::setBlock() {
    if (finFlag) return;
    if (blockC < 0 || static_cast<size_t>(blockC) >= allBlocks.size()) return;
    {
        const String& page = allBlocks[static_cast<size_t>(blockC)];
        if (logF)
            logs.push(logText_(page));
        else
            logF = true;
        nowBlocks = ETC::TextSplit(page, br_split_str);
    }
    blockC += 1;
    showFunc = showFunc_char;
    showText.clear();
    nowLine.clear();
    runFlag = true;
    addLineCount = 0;
    nowC = 0;
    lineC = 0;
    resetCursor_();
    setLine();
    if (textSpeedF) return;
    showFunc = showFunc_all;
    revealRest_();
}

void NovelBorn::setLine() {
    if (!runFlag) return;
    loadLine_();
}

// Reads lines until a displayed one is loaded (tag lines run their callback on the way).
// False when the page's remaining lines were all tag lines.
bool NovelBorn::readLine_() {
    for (;;) {
        // A page of many thousand tag lines takes a while: a request to quit is answered.
        plat::busy::poll();
        if (lineC < 0 || static_cast<size_t>(lineC) >= nowBlocks.size()) return false;
        // A view into nowBlocks: used only before anything can change the array.
        const plat::StringView view = trimmed(nowBlocks[static_cast<size_t>(lineC)]);
        lineC += 1;
        if (tagCheck_(view)) {
            if (static_cast<size_t>(lineC) < nowBlocks.size()) continue;
            return false;
        }
        String line;
        if (max_x >= 1) {
            // Walks only max_x code points; the rest is cut out of the entry in place, so a
            // long line costs no new buffer per wrap.
            size_t cut = 0;
            for (int32_t k = 0; k < max_x && cut < view.size(); ++k)
                cut += codePointUnits(view, cut);
            line = String(view.substr(0, cut));
            if (cut < view.size()) {
                String& entry = nowBlocks[static_cast<size_t>(lineC) - 1];
                const size_t from = static_cast<size_t>(view.data() - entry.data()) + cut;
                entry.resize(static_cast<size_t>(view.data() - entry.data()) + view.size());
                entry.erase(0, from);
                String rest = std::move(entry);
                entry = line;  // the entry read now holds what is shown of it
                nowBlocks.insert(nowBlocks.begin() + lineC, std::move(rest));
            }
        } else {
            line = String(view);
            const int32_t n = ETC::str_len(line);
            if (n > max_x) {
                nowBlocks.insert(nowBlocks.begin() + lineC, ETC::substr(line, max_x, n - max_x));
                line = ETC::substr(line, 0, max_x);
            }
        }
        addLineCount += 1;
        nowLine = std::move(line);
        if (addLineCount >= max_y) {
            // The lines that do not fit become a page of their own, right after this one.
            // Those entries are dropped below, so they are moved rather than copied.
            String page;
            for (size_t i = static_cast<size_t>(lineC); i < nowBlocks.size(); ++i) {
                if (i == static_cast<size_t>(lineC)) {
                    page = std::move(nowBlocks[i]);
                } else {
                    page += br_split_str;
                    page += nowBlocks[i];
                }
            }
            trimInPlace(page);
            if (!page.empty()) {
                logF = false;
                allBlocks.insert(static_cast<size_t>(std::max(blockC, 0)), std::move(page));
            }
            nowBlocks.resize(static_cast<size_t>(lineC));
        }
        nowC = 0;
        resetCursor_();
        return true;
    }
}

void NovelBorn::loadLine_() {
    if (readLine_()) return;
    if (addLineCount > 0) {
        // Tag lines closed the page after a displayed line that has been revealed already:
        // the page ends here rather than showing that line a second time.
        endPage_();
    } else {
        // Only tag lines: the page reveals one empty character.
        nowC = 0;
        resetCursor_();
    }
}

void NovelBorn::endPage_() {
    if (static_cast<size_t>(blockC) >= allBlocks.size()) finFlag = true;
    runFlag = false;
}

void NovelBorn::resetCursor_() {
    cursorSize_ = nowLine.size();
    lineLen_ = ETC::str_len(nowLine);
    cursorC_ = nowC;
    cursorUnit_ = 0;
    for (int32_t k = 0; k < nowC && cursorUnit_ < nowLine.size(); ++k)
        cursorUnit_ += codePointUnits(nowLine, cursorUnit_);
}

void NovelBorn::syncCursor_() {
    // In step unless a callback or the owner moved nowC or replaced the line.
    if (cursorSize_ != nowLine.size() || cursorC_ != nowC) resetCursor_();
}

bool NovelBorn::tagCheck(const String& line) { return tagCheck_(line); }

bool NovelBorn::tagCheck_(plat::StringView line) {
    if (!tag_list) return false;
    // Held for the loop: the callback may give the engine another list.
    const std::shared_ptr<const std::vector<String>> tags = tag_list;
    const size_t count = tags->size();
    for (size_t i = 0; i < count && i < tags->size(); ++i) {
        const String& prefix = (*tags)[i];
        if (!line.starts_with(prefix)) continue;
        // Copies first: the callback may change the tag list or the page under the view.
        const String tag = prefix;
        const String arg = trim(line.substr(prefix.size()));
        need(tagFunc, u"tag")(tag, arg);
        return true;
    }
    return false;
}

void NovelBorn::show() {
    if (!runFlag) return;
    syncCursor_();
    String ch;
    if (nowC < 0) {
        ch = ETC::substr(nowLine, nowC, 1);
    } else if (cursorUnit_ < nowLine.size()) {
        ch = nowLine.substr(cursorUnit_, codePointUnits(nowLine, cursorUnit_));
    }
    showText += ch;
    need(showFunc, u"reveal")(showText, ch);

    if (cursorC_ == nowC && cursorSize_ == nowLine.size() && nowC >= 0) {
        cursorUnit_ += ch.size();
        cursorC_ = nowC + 1;
    }
    nowC += 1;
    syncCursor_();
    if (nowC < lineLen_) return;

    if (lineC < 0 || static_cast<size_t>(lineC) >= nowBlocks.size()) {
        endPage_();
        return;
    }
    need(brFunc, u"line-break")();
    if (!runFlag) return;
    loadLine_();
}

void NovelBorn::revealRest_() {
    while (runFlag) show();
}

void NovelBorn::show_allBlock() {
    showFunc = showFunc_all;
    revealRest_();
}

void NovelBorn::setTextSpeed(int32_t speed) {
    if (speed != 0) {
        textSpeed = speed / 100.0;
        textSpeedF = true;
        return;
    }
    if (runFlag) {
        showFunc = showFunc_all;
        revealRest_();
    }
    textSpeedF = false;
}

double NovelBorn::getTextSpeed() const { return textSpeed; }

String NovelBorn::logText_(const String& page) const {
    const Code re = compile(u">([A-z0-9>]*?)" + br_split_str);
    if (!re) return page;
    const MatchData md(pcre2_match_data_create_from_pattern(re.get(), nullptr));
    if (!md) return page;

    if (!isLiteral(br_split_str)) {
        // A separator with pattern syntax: let PCRE2 do the whole global replacement.
        // Matches are only removed, so the result never outgrows the page.
        String out(page.size() + 1, u'\0');
        PCRE2_SIZE outLength = out.size();
        static const char16_t kEmpty[] = u"";
        const int rc =
            pcre2_substitute(re.get(), subject(page), page.size(), 0, PCRE2_SUBSTITUTE_GLOBAL,
                             md.get(), nullptr, reinterpret_cast<PCRE2_SPTR>(kEmpty), 0,
                             reinterpret_cast<PCRE2_UCHAR*>(out.data()), &outLength);
        if (rc < 0) return page;
        out.resize(outLength);
        return out;
    }

    // A literal separator: the same leftmost, non-overlapping replacement, tried only at
    // each ">" (every match starts with one). When no match starts at a ">", none starts at
    // a later ">" of the same run of class characters either (the run and the separator
    // tests are the same), so the search skips the run: a long line of ">" stays linear
    // instead of costing a full scan for every ">".
    if (!validUtf16(page)) return page;
    Code run;
    String out;
    size_t kept = 0;  // page[kept..] is not yet copied to out
    size_t at = page.find(u'>');
    while (at != String::npos) {
        int rc = pcre2_match(re.get(), subject(page), page.size(), at,
                             PCRE2_ANCHORED | PCRE2_NO_UTF_CHECK, md.get(), nullptr);
        if (rc > 0) {
            const PCRE2_SIZE end = pcre2_get_ovector_pointer(md.get())[1];
            out.append(page, kept, at - kept);
            kept = end;
            at = page.find(u'>', end);
            continue;
        }
        if (rc != PCRE2_ERROR_NOMATCH) return page;
        if (!run) run = compile(u"[A-z0-9>]*");
        if (!run) return page;
        rc = pcre2_match(run.get(), subject(page), page.size(), at + 1,
                         PCRE2_ANCHORED | PCRE2_NO_UTF_CHECK, md.get(), nullptr);
        const size_t runEnd = rc > 0 ? pcre2_get_ovector_pointer(md.get())[1] : at + 1;
        at = page.find(u'>', std::max(runEnd, at + 1));
    }
    out.append(page, kept, String::npos);
    return out;
}

}  // namespace velmo::game
