#pragma once
// What levels needs from outside: nothing. It is built only on what lies below it, so the struct is
// empty; it is here so that every folder has the same shape and a new need has its place.
struct LevelsImports {
    // The one set of the run.
    static LevelsImports& Get() {
        static LevelsImports imports;
        return imports;
    }
    // Back to the defaults.
    static void Reset() { Get() = LevelsImports(); }
};
