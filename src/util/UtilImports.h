#pragma once
// What util needs from outside: nothing. It is built only on what lies below it, so the struct is
// empty; it is here so that every folder has the same shape and a new need has its place.
struct UtilImports {
    // The one set of the run.
    static UtilImports& Get() {
        static UtilImports imports;
        return imports;
    }
    // Back to the defaults.
    static void Reset() { Get() = UtilImports(); }
};
