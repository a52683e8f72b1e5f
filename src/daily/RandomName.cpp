/*
 * Builds short names by joining random characters from two pools. Each pool is cut from a long
 * UTF-8 text on first use, stripped of its punctuation and then kept for the life of the program,
 * so later names cost only the draws.
 */
#include "daily/RandomName.h"

#include "platform/Random.h"

namespace {
constexpr std::string_view kComma = "，";
constexpr std::string_view kStop = "。";

std::vector<std::string> WithoutMarks(std::string_view text) {
    std::vector<std::string> out;
    // The marks are three bytes long each, so the text is split into whole characters before
    // comparing.
    for (auto& c : RandomName::SplitCharacters(text))
        if (c != kComma && c != kStop) out.push_back(std::move(c));
    return out;
}

// Length of the UTF-8 sequence led by b, or 0 for a byte that cannot lead one.
size_t SequenceLength(unsigned char b) {
    if (b < 0x80) return 1;
    if ((b & 0xE0) == 0xC0) return 2;
    if ((b & 0xF0) == 0xE0) return 3;
    if ((b & 0xF8) == 0xF0) return 4;
    return 0;
}
}  // namespace

std::vector<std::string> RandomName::SplitCharacters(std::string_view s) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < s.size()) {
        size_t n = SequenceLength(static_cast<unsigned char>(s[i]));
        bool ok = n > 0 && i + n <= s.size();
        for (size_t k = 1; ok && k < n; ++k) ok = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
        // A bad lead byte, a cut-off tail or a wrong continuation byte advances by one byte only,
        // so a valid character right after it is still recognised.
        if (!ok) n = 1;
        out.emplace_back(s.substr(i, n));
        i += n;
    }
    return out;
}

const std::vector<std::string>& RandomName::mList_familname() {
    static const std::vector<std::string> list = WithoutMarks(mFamilNameData);
    return list;
}

const std::vector<std::string>& RandomName::mName() {
    static const std::vector<std::string> name = WithoutMarks(Qiangziwen);
    return name;
}

const std::string& RandomName::Pick(const std::vector<std::string>& pool) {
    // The pool must not be empty. A character listed twice is twice as likely.
    return pool[static_cast<size_t>(pb::random::Range(0, static_cast<int>(pool.size())))];
}

std::string RandomName::GetName_2() { return Pick(mList_familname()) + Pick(mName()); }

std::string RandomName::GetName_2(std::string_view inset) {
    std::string s = Pick(mList_familname());
    s += inset;
    s += Pick(mName());
    return s;
}

std::string RandomName::GetName_3() { return GetName_2() + Pick(mName()); }
