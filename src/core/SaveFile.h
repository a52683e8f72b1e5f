#pragma once
// The player record's file form: one line of JSON without white space, the record's keys in
// its own order, floats widened to double with up to 15 significant digits, dates as
// "MM/dd/yyyy HH:mm:ss". Reading is lenient about layout (order, white space, number forms)
// and strict about values: a value that cannot be used leaves its field at 0 and is reported.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/PlayerInfo.h"

namespace savefile {

// A record is a few kilobytes; its once-only analytics list grows slowly. Anything far larger
// is not a save of ours and is not read into memory.
constexpr uint64_t kMaxBytes = 8ull << 20;
// The record nests three deep; deeper input is refused before it is parsed.
constexpr int kMaxDepth = 16;

// The JSON text of a record, without the line break the file ends with.
std::string Write(const PlayerInfo& info);

// A float as the file writes it: 1.4f gives 1.39999997615814, 0 gives 0.0.
std::string FloatText(float v);

enum class ParseStatus {
    Ok,         // a record; fieldErrors may still name values that were dropped
    Empty,      // no text, or white space only, or a JSON null: no record
    Malformed,  // not a JSON object, or refused before parsing
};

struct ParseResult {
    ParseStatus status = ParseStatus::Empty;
    PlayerInfo record;                     // valid when status is Ok
    std::vector<std::string> fieldErrors;  // "key: why", one per value that could not be used
    std::vector<std::string> unknownKeys;  // keys that are no field of the record
    std::vector<std::string> recovered;    // "key read as field": a key one bit off a missing field
    std::vector<std::string> repairs;      // "field: why" from Repair, when the loader ran it
    std::string error;                     // why the text is Malformed
};

// A record's keys are all its own: an unknown key is damage (a flipped bit turns "hB" into "hC").
// Such a key whose name is one bit away from exactly one field that the file lacks is read as
// that field. Values are taken as they are; the loader of the game's own record runs Repair.
ParseResult Parse(std::string_view text);

// Sets right the values a record can never hold: negative hB becomes 0, hBFill is held to 0..100,
// Level and levelindex below 1 become 1. Returns one "field: why" per value changed.
std::vector<std::string> Repair(PlayerInfo& info);

// True when the file needs rewriting from what was read (the original is worth keeping aside).
inline bool Damaged(const ParseResult& r) {
    return !r.fieldErrors.empty() || !r.unknownKeys.empty() || !r.repairs.empty();
}

}  // namespace savefile

// Fuzz entry: parses the bytes; a record that parses must write and read back unchanged.
int FuzzSaveFile(const uint8_t* data, size_t size);
