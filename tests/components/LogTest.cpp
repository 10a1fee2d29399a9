/*
 * Unit tests for Log, a paged list of optional strings: push and add fill it, set changes the page
 * size, change moves the page start showC, and show returns the page's entries with three flags.
 * start puts showC at floor((n - 1) / pageSize) * pageSize, which is -5 for an empty log of page
 * size 5. prev stops at 0, and next moves only while the new start is below the entry count.
 * Positions before the first entry show as absent entries, and a page past the end is cut short.
 */
#include <gtest/gtest.h>

#include "components/Log.h"
#include "platform/core/Error.h"

using plat::String;
using velmo::game::Log;
using velmo::game::LOG_SHOW_FLAG;

namespace {

// Builds a log of n entries named e0, e1, and so on, with the given page size and showC left at 0.
Log withEntries(int n, int32_t pageSize = 5) {
    Log log;
    log.set(pageSize);
    for (int i = 0; i < n; ++i) log.push(plat::fromUtf8("e" + std::to_string(i)));
    return log;
}

// Expected page contents for the given entry numbers, in the form that show returns.
std::vector<std::optional<String>> entries(std::initializer_list<int> ids) {
    std::vector<std::optional<String>> out;
    for (int i : ids) out.emplace_back(plat::fromUtf8("e" + std::to_string(i)));
    return out;
}

}  // namespace

TEST(LogFlags, EnumValuesInOrder) {
    EXPECT_EQ(static_cast<int>(LOG_SHOW_FLAG::prev), 0);
    EXPECT_EQ(static_cast<int>(LOG_SHOW_FLAG::next), 1);
    EXPECT_EQ(static_cast<int>(LOG_SHOW_FLAG::start), 2);
}

// A fresh log has page size 5 and showC 0; its page is empty and no flag is set.
TEST(Log, NewLogShowsAnEmptyPage) {
    const Log log;
    EXPECT_EQ(log.log_max, 5);
    EXPECT_EQ(log.showC, 0);
    const auto page = log.show();
    EXPECT_TRUE(page.str.empty());
    EXPECT_FALSE(page.prevFlag);
    EXPECT_FALSE(page.nextFlag);
    EXPECT_FALSE(page.startFlag);
}

TEST(Log, StartGoesToTheNewestBlock) {
    struct Case {
        int entries;
        int32_t pageSize;
        int32_t showC;
    };
    // Entries, page size, expected showC: 12 by 5 gives (11 / 5) * 5 = 10, and exactly 10 gives (9
    // / 5) * 5 = 5, so a full last block is not followed by an empty page.
    const Case cases[] = {{12, 5, 10}, {10, 5, 5}, {3, 5, 0}, {5, 5, 0},
                          {6, 5, 5},   {1, 1, 0},  {9, 8, 8}};
    for (const auto& c : cases) {
        Log log = withEntries(c.entries, c.pageSize);
        log.change(LOG_SHOW_FLAG::start);
        EXPECT_EQ(log.showC, c.showC) << c.entries << "/" << c.pageSize;
    }
}

TEST(Log, PagingThroughTwelveEntries) {
    Log log = withEntries(12);
    log.change(LOG_SHOW_FLAG::start);
    auto page = log.show();
    EXPECT_EQ(page.str, entries({10, 11}));
    EXPECT_TRUE(page.prevFlag);
    EXPECT_TRUE(page.startFlag);
    EXPECT_FALSE(page.nextFlag);

    // prev moves back 5 and stops at 0; next moves forward 5 only while the new start is below 12,
    // so it stops at 10.
    const std::pair<LOG_SHOW_FLAG, int32_t> moves[] = {
        {LOG_SHOW_FLAG::prev, 5}, {LOG_SHOW_FLAG::prev, 0},  {LOG_SHOW_FLAG::prev, 0},
        {LOG_SHOW_FLAG::next, 5}, {LOG_SHOW_FLAG::next, 10}, {LOG_SHOW_FLAG::next, 10},
    };
    for (const auto& [move, showC] : moves) {
        log.change(move);
        EXPECT_EQ(log.showC, showC);
    }
    // From 10 back to 5, a full page with a later page after it.
    log.change(LOG_SHOW_FLAG::prev);
    page = log.show();
    EXPECT_EQ(page.str, entries({5, 6, 7, 8, 9}));
    EXPECT_TRUE(page.nextFlag);
    // At 0, prevFlag and startFlag are clear while nextFlag is set.
    log.change(LOG_SHOW_FLAG::prev);
    page = log.show();
    EXPECT_FALSE(page.prevFlag);
    EXPECT_FALSE(page.startFlag);
    EXPECT_TRUE(page.nextFlag);
}

TEST(Log, TenEntriesNewestPageIsFull) {
    Log log = withEntries(10);
    log.change(LOG_SHOW_FLAG::start);
    const auto page = log.show();
    EXPECT_EQ(log.showC, 5);
    EXPECT_EQ(page.str, entries({5, 6, 7, 8, 9}));
    EXPECT_FALSE(page.nextFlag);
}

// No entries: start gives floor(-1 / 5) * 5 = -5, a page of five absent entries.
TEST(Log, StartOnEmptyLogGivesAbsentEntries) {
    Log log;
    log.change(LOG_SHOW_FLAG::start);
    EXPECT_EQ(log.showC, -5);
    auto page = log.show();
    ASSERT_EQ(page.str.size(), 5u);
    for (const auto& e : page.str) EXPECT_FALSE(e.has_value());
    EXPECT_TRUE(page.prevFlag);
    EXPECT_TRUE(page.startFlag);
    EXPECT_FALSE(page.nextFlag);

    // next stays at -5 because -5 + 5 is not below zero entries; prev stops at 0, not -10.
    log.change(LOG_SHOW_FLAG::next);
    EXPECT_EQ(log.showC, -5);
    log.change(LOG_SHOW_FLAG::prev);
    EXPECT_EQ(log.showC, 0);

    // Entries pushed meanwhile lie beyond that page; prev brings them into view.
    log.change(LOG_SHOW_FLAG::start);
    log.push(u"x");
    log.push(u"y");
    // Pushing does not move showC, so the page at -5 is still all absent, but nextFlag now reports
    // the entries beyond it.
    page = log.show();
    ASSERT_EQ(page.str.size(), 5u);
    for (const auto& e : page.str) EXPECT_FALSE(e.has_value());
    EXPECT_TRUE(page.nextFlag);
    log.change(LOG_SHOW_FLAG::prev);
    EXPECT_EQ(log.show().str, (std::vector<std::optional<String>>{String(u"x"), String(u"y")}));
}

// A zero page size makes start raise without moving showC, and show then returns no entries.
TEST(Log, StartWithZeroPageSizeRaises) {
    Log log = withEntries(3);
    log.set(0);
    EXPECT_THROW(log.change(LOG_SHOW_FLAG::start), plat::Error);
    EXPECT_EQ(log.showC, 0);
    EXPECT_TRUE(log.show().str.empty());  // no entries per page
}

TEST(Log, PushSetClearAdd) {
    Log log;
    // An absent entry is stored as an empty String.
    log.push(std::nullopt);
    log.push(u"a");
    EXPECT_EQ(log.show().str, (std::vector<std::optional<String>>{String(), String(u"a")}));

    for (int i = 0; i < 10; ++i) log.push(u"b");
    log.change(LOG_SHOW_FLAG::start);  // 12 entries -> 10
    // set changes only the page size; showC stays at 10, so the page holds the two entries 10 and
    // 11 of 12.
    log.set(8);
    EXPECT_EQ(log.showC, 10);  // pages now begin at the old position
    EXPECT_EQ(log.show().str.size(), 2u);

    // add appends its text to the last entry instead of pushing a new one.
    log.add(u"+");
    EXPECT_EQ(log.logList.back(), u"b+");
    EXPECT_EQ(log.logList[log.logList.size() - 2], u"b");

    // clear empties the list and resets showC but keeps the page size.
    log.clear();
    EXPECT_EQ(log.showC, 0);
    EXPECT_EQ(log.log_max, 8);
    EXPECT_TRUE(log.logList.empty());
    log.add(u"z");  // nothing on an empty log
    EXPECT_TRUE(log.logList.empty());
}

// The page holds copies, so editing the list later leaves a page already taken unchanged.
TEST(Log, ShowCopiesTheEntries) {
    Log log = withEntries(2);
    auto page = log.show();
    log.logList[0] = u"changed";
    EXPECT_EQ(page.str[0], std::optional<String>(u"e0"));
    EXPECT_EQ(log.show().str[0], std::optional<String>(u"changed"));
}
