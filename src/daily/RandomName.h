#pragma once
// Masked player names for the withdrawal notices: a surname from the Hundred Family Surnames
// and given-name characters from the Thousand Character Text. Texts are UTF-8; every draw and
// length counts characters (code points), never bytes.
#include <string>
#include <string_view>
#include <vector>

class RandomName {
public:
    static const char* const mFamilNameData;  // 700 characters with "，" and "。"
    static const char* const Qiangziwen;      // 1244 characters with "，" and "。"

    // One surname character and one given-name character, e.g. "赵天".
    static std::string GetName_2();
    // Surname, inset, one given-name character, e.g. "赵*天".
    static std::string GetName_2(std::string_view inset);
    // GetName_2() and one more given-name character.
    static std::string GetName_3();

    // The draw pools, built on first use: one entry per surname character (two-character
    // surnames give two entries), and the given-name characters.
    static const std::vector<std::string>& mList_familname();
    static const std::vector<std::string>& mName();

    // The characters (code points) of a UTF-8 text, one string each; a malformed byte is kept
    // as a one-byte entry so nothing is lost or read past the end.
    static std::vector<std::string> SplitCharacters(std::string_view utf8);
    static size_t CharacterCount(std::string_view utf8) { return SplitCharacters(utf8).size(); }

private:
    static const std::string& Pick(const std::vector<std::string>& pool);
};
