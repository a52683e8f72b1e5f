#pragma once
// Headless automation: a script of one command a line, run against the game's frame loop.
//
//   wait N              N frames            wait Ns       N seconds of game time (N may be 0.5)
//   swipe left|right|up|down                tap Class.field, Class.list[i], Class.list[i].field
//   touch down X Y      touch move X Y      touch up      (canvas units, origin bottom-left)
//   key back            host OBJECT METHOD [TEXT]         solve
//   dump FILE|-         quit
//
// "#" at the start of a line or after a blank starts a comment. Touch and key commands queue
// input for the next frame; tap presses and releases over two frames and checks that the click
// reached its target. A failing line stops the run with its line number.
#include <string>
#include <vector>

#include "platform/Object.h"

struct ScriptCommand {
    enum class Op {
        Wait,
        WaitSeconds,
        Swipe,
        Tap,
        TouchDown,
        TouchMove,
        TouchUp,
        KeyBack,
        Host,
        Solve,
        Dump,
        Screenshot,
        Quit
    };
    int line = 0;
    Op op = Op::Wait;
    int frames = 0;
    float seconds = 0, x = 0, y = 0;
    std::string arg;           // swipe direction, tap path, dump or picture target, host object
    std::string method, text;  // host
};

struct ScriptResult {
    bool ok = true;
    int line = 0;       // the failing line (1-based), 0 when ok
    std::string error;  // why it failed
    bool quit = false;  // the script asked to quit
    int exitCode() const { return ok ? 0 : 1; }
    std::string Describe() const;  // "line 3: tap SetPanel.exitBtn: ..."
};

class ScriptRunner {
public:
    // Parses the whole script first; a bad line fails before anything runs.
    bool Load(const std::string& script);
    bool LoadFile(const std::string& path);
    const ScriptResult& loadResult() const { return load_; }
    const std::vector<ScriptCommand>& commands() const { return commands_; }

    // Runs the loaded commands on the current engine; stops at the first failing line, at quit,
    // or when the engine is asked to quit.
    ScriptResult Run();

    // One line, parsed: empty error when it parsed (a blank or comment line gives no command).
    static std::string Parse(const std::string& text, int line, std::vector<ScriptCommand>& out);
    // One command, run: empty text on success.
    static std::string Execute(const ScriptCommand& c, bool* quit = nullptr);

private:
    std::vector<ScriptCommand> commands_;
    ScriptResult load_;
};

// The object a path "Class.field[i].field" names through the panels' bound fields, or null
// with the reason.
pb::GameObject* ResolveUiPath(const std::string& path, std::string* error);
