// Running a command line from a test: its exit code and what it printed (standard error folded in).
#pragma once

#include <cstdio>
#include <string>
#include <sys/wait.h>

namespace test_support {

struct Ran {
    int code = -1;
    std::string output;
};

inline Ran Shell(const std::string& cmd) {
    Ran r;
    if (FILE* p = popen((cmd + " 2>&1").c_str(), "r")) {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.output.append(buf, n);
        int st = pclose(p);
        r.code = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    }
    return r;
}

// One word for the shell, whatever it holds.
inline std::string ShellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

}  // namespace test_support
