#pragma once
// NovelBorn: the text engine. Cuts an event script into pages and lines, hands tag lines to
// the owner, wraps lines to max_x code points, moves lines past max_y to a page of their
// own, and reveals text one character (code point) at a time or a page at once through the
// owner's callbacks. Each page's text, with most tag lines stripped, goes into `logs`.
//
// Script format: the whole text is trimmed and CR LF / LF become CR; pages are cut at
// split_str ("\r\r": one empty line), lines at br_split_str ("\r"); every line is trimmed
// when read. A line starting with a prefix of tag_list is a tag line: not shown, not
// counted; the tag callback gets (prefix, rest of the line trimmed). An empty line is
// revealed as one empty character.
//
// The owner reads runFlag, finFlag and logs; the other fields are the engine's working
// state. Callbacks run synchronously inside the engine's operations; the only call back
// into the engine that is supported from inside one is add_nextFile (from the tag
// callback). Calling an operation that needs a callback the owner has not given raises
// plat::Error.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

#include "components/Log.h"
#include "platform/core/String.h"

namespace velmo::game {

// The pages of a running script, read as one array. The engine inserts a page right after
// the one being shown (lines that overflow it) and appends scripts at the end; both are
// cheap because the array is kept in two parts split where the last insertion went, and
// that point only moves forward as the pages are read.
class PageList {
  public:
    class const_iterator {
      public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = plat::String;
        using difference_type = std::ptrdiff_t;
        using pointer = const plat::String*;
        using reference = const plat::String&;
        const_iterator() = default;
        const_iterator(const PageList* list, size_t index) : list_(list), index_(index) {}
        reference operator*() const { return (*list_)[index_]; }
        pointer operator->() const { return &(*list_)[index_]; }
        const_iterator& operator++() {
            ++index_;
            return *this;
        }
        const_iterator operator++(int) {
            const_iterator old = *this;
            ++index_;
            return old;
        }
        bool operator==(const const_iterator&) const = default;

      private:
        const PageList* list_ = nullptr;
        size_t index_ = 0;
    };
    using iterator = const_iterator;
    using value_type = plat::String;

    PageList() = default;
    PageList(std::initializer_list<plat::String> pages) : front_(pages) {}
    PageList(std::vector<plat::String> pages) : front_(std::move(pages)) {}

    size_t size() const { return front_.size() + back_.size(); }
    bool empty() const { return size() == 0; }
    const plat::String& operator[](size_t i) const {
        return i < front_.size() ? front_[i] : back_[size() - 1 - i];
    }
    plat::String& operator[](size_t i) {
        return i < front_.size() ? front_[i] : back_[size() - 1 - i];
    }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, size()}; }

    // Inserts the page at index `at` (at most size()).
    void insert(size_t at, plat::String page);
    // Appends the pages after the last one.
    void append(std::vector<plat::String> pages);
    std::vector<plat::String> toVector() const;

    friend bool operator==(const PageList& a, const PageList& b);
    friend bool operator==(const PageList& a, const std::vector<plat::String>& b);

  private:
    std::vector<plat::String> front_;  // pages [0, front_.size())
    std::vector<plat::String> back_;   // the pages after them, last page first
};

class NovelBorn {
  public:
    // (page text so far, the character just revealed: one code point, or "" for an empty
    // line). The first argument already ends with the second.
    using RevealFunc = std::function<void(const plat::String& text, const plat::String& ch)>;
    using BreakFunc = std::function<void()>;
    // (tag prefix, argument)
    using TagFunc = std::function<void(const plat::String& tag, const plat::String& arg)>;

    Log logs;          // backlog of the pages shown
    bool logF = true;  // push the next page that starts into logs
    // Pages of the running script; lines that overflow a page are inserted as a page of
    // their own right after it.
    PageList allBlocks{plat::String()};
    std::vector<plat::String> nowBlocks{plat::String()};  // lines of the current page
    plat::String nowLine;                                 // the line being revealed
    plat::String showText;      // revealed so far on this page, no separators
    int32_t blockC = 0;         // next page to start
    int32_t lineC = 0;          // next line of nowBlocks to read
    int32_t addLineCount = 0;   // displayed lines loaded on this page
    int32_t nowC = 0;           // next code point of nowLine to reveal
    int32_t max_x = 0;          // characters per line
    int32_t max_y = 0;          // displayed lines per page
    plat::String split_str;     // page separator
    plat::String br_split_str;  // line separator
    // Tag prefixes, tested in order: the owner's array, shared, so a prefix the owner adds
    // later is seen from the next line read. Null counts as empty.
    std::shared_ptr<std::vector<plat::String>> tag_list =
        std::make_shared<std::vector<plat::String>>();
    bool finFlag = false;      // the last page has been shown to its end
    bool runFlag = false;      // a page is being revealed
    RevealFunc showFunc;       // showFunc_char or showFunc_all, whichever is in use
    RevealFunc showFunc_char;  // for a character-by-character reveal
    RevealFunc showFunc_all;   // for what is revealed at once
    BreakFunc brFunc;          // between two displayed lines of a page
    BreakFunc stopFunc;        // stored, never called
    TagFunc tagFunc;
    bool textSpeedF = false;  // false: every page is shown at once
    double textSpeed = 0.01;  // seconds per character

    // Absent separators become "\r" and "\r\r". The tag list is held, not copied. Nothing
    // else changes.
    void set(RevealFunc showChar, RevealFunc showAll, BreakFunc br, BreakFunc stop, TagFunc tag,
             const std::optional<plat::String>& brSplit, const std::optional<plat::String>& split,
             std::shared_ptr<std::vector<plat::String>> tags);
    // The same with a list of its own that only the engine holds.
    void set(RevealFunc showChar, RevealFunc showAll, BreakFunc br, BreakFunc stop, TagFunc tag,
             const std::optional<plat::String>& brSplit, const std::optional<plat::String>& split,
             std::vector<plat::String> tags);
    // Grid size; used from the next line loaded.
    void reSize_set(int32_t x, int32_t y);
    // Starts a script at its first page; an absent script is the empty script. The backlog
    // is kept. The number has no effect.
    void start(const std::optional<plat::String>& script, int32_t num = 10);
    // The text one event may hold, in 16-bit units: the script it started with and the
    // scripts appended to it, each counting one unit more than its length. 8 Mi units are
    // 16 MiB: two scripts of the largest size a text file may have.
    static constexpr size_t maxEventUnits = size_t(8) << 20;
    // Appends the script's pages after all pages of the running one, and returns true;
    // where the event would then hold more than maxEventUnits, appends nothing and returns
    // false. Safe from the tag callback. finFlag is not cleared.
    bool add_nextFile(const std::optional<plat::String>& script);
    // What the running event holds, as maxEventUnits counts it.
    size_t eventUnits() const { return eventUnits_; }
    // Starts the next page (same as setBlock).
    void reStart();
    // Reveals one character; nothing while runFlag is false.
    void show();
    // Reveals the rest of the current page through showFunc_all.
    void show_allBlock();
    // Hundredths of a second per character; 0 reveals the rest of the page at once and
    // shows every later page at once, keeping textSpeed.
    void setTextSpeed(int32_t speed);
    double getTextSpeed() const;
    // The pages of a script.
    std::vector<plat::String> checkStr(const std::optional<plat::String>& script) const;
    // Starts page blockC: logs it (unless it came from an overflow), loads its first
    // displayed line, and shows it all unless textSpeedF.
    void setBlock();
    // Loads the next displayed line of the page, running the tag lines before it.
    void setLine();
    // Recognises a tag line and calls the tag callback.
    bool tagCheck(const plat::String& line);

  private:
    // The backlog entry for a page: every match of ">([A-z0-9>]*?)" + br_split_str
    // removed (PCRE2, UTF + UCP + caseless, compiled per page). A separator that does not
    // make a valid pattern, or a page the matcher rejects (lone surrogates, match limit),
    // is logged as it is.
    plat::String logText_(const plat::String& page) const;
    bool readLine_();
    bool tagCheck_(plat::StringView line);
    void loadLine_();
    void endPage_();
    void revealRest_();
    void resetCursor_();
    void syncCursor_();

    // Where nowC points in nowLine (and the line's length), so that a reveal does not walk
    // the line from its start.
    int32_t cursorC_ = 0;
    size_t cursorUnit_ = 0;
    size_t cursorSize_ = 0;
    int32_t lineLen_ = 0;
    size_t eventUnits_ = 1;
};

}  // namespace velmo::game
