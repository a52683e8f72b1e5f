/*
 * Supplies the default clocks and silent reports. The clock lambdas look up fixedTime through
 * Get() at each call, so setting it later moves all three; capturing the local s by reference
 * would dangle. Reset assigns over the same object, so references to it stay valid but hooks set
 * earlier are lost.
 */
#include "core/CoreImports.h"

namespace {
CoreImports MakeDefaults() {
    CoreImports s;
    s.runClock = [] { return CoreImports::Get().fixedTime; };
    s.serverClock = []() -> std::optional<pb::DateTime> { return CoreImports::Get().fixedTime; };
    s.localClock = [] { return CoreImports::Get().fixedTime; };
    s.pushCoins = [](int, const std::string&, float) {};
    s.umStatistics = [](const std::string&, const std::string&) {};
    return s;
}
}  // namespace

CoreImports& CoreImports::Get() {
    static CoreImports imports = MakeDefaults();
    return imports;
}

void CoreImports::Reset() { Get() = MakeDefaults(); }
