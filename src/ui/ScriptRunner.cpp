/*
 * Turns a text script into commands and plays them against the running game, advancing frames
 * itself where a command needs it. Load parses the whole text first, Run hands the commands in
 * order to Execute, and the first failure ends the script with its line number. Taps find their
 * target through the bound fields of panels, while swipes, host messages, solving and screenshots
 * go through replaceable functions in UiImports, whose defaults are set here. Failures travel as
 * text, and an empty string means success.
 */
#include "ui/ScriptRunner.h"

#include <cmath>
#include <sstream>

#include "platform/Engine.h"
#include "platform/FileIO.h"
#include "platform/Log.h"
#include "ui/StateDump.h"
#include "ui/UIManager.h"
#include "ui/UiImports.h"
#include "util/UtilApi.h"

using namespace pb;

std::string ScriptResult::Describe() const {
    if (ok) return quit ? "script quit" : "script done";
    return "line " + std::to_string(line) + ": " + error;
}

// ---- defaults of the automation imports ----

namespace {
// Prefers the UI manager's canvas, then the first one that exists; null when there is none, and
// CanvasToScreen then passes points through unchanged.
Canvas* UiCanvas() {
    if (Canvas* c = UIManager::Instance().canvas) return c;
    auto all = Canvas::All();
    return all.empty() ? nullptr : all.front();
}

Vector2 CanvasToScreen(Vector2 p) {
    Canvas* c = UiCanvas();
    return c ? c->CanvasToScreen(p) : p;
}
}  // namespace

UiImports::Automation::Automation() {
    swipe = [](const std::string& dir) -> std::string {
        Vector2 screen = engine().input().screenSize();
        Vector2 from = screen / 2;
        // The drag covers 40% of the shorter side, so it stays on the screen in either direction:
        // 288 on a 720 x 1280 screen.
        float len = std::min(screen.x, screen.y) * 0.4f;
        // The last branch takes whatever is not left, right or up; Parse has already limited
        // scripts to the four words.
        Vector2 d = dir == "left"    ? Vector2{-len, 0}
                    : dir == "right" ? Vector2{len, 0}
                    : dir == "up"    ? Vector2{0, len}
                                     : Vector2{0, -len};
        // Each pointer step gets its own frame, so the game can see the press, two moves and the
        // release as separate states instead of only the last one.
        Input& in = engine().input();
        in.PointerDown(from);
        engine().Frame(1.f / 60.f);
        in.PointerMove(from + d * 0.5f);
        engine().Frame(1.f / 60.f);
        in.PointerMove(from + d);
        engine().Frame(1.f / 60.f);
        in.PointerUp();
        engine().Frame(1.f / 60.f);
        return {};
    };
    host = [](const std::string&, const std::string&, const std::string&) -> std::string {
        return "no host transport in this run";
    };
    solve = []() -> std::string { return "no level to solve in this run"; };
    screenshot = [](const std::string&) -> std::string { return "nothing draws in this run"; };
    record = [] { return nlohmann::json(); };
    state = [] { return std::string(); };
    tip = [] { return std::string(); };
    level = [] { return nlohmann::json(); };
    analytics = [] { return nlohmann::json(); };
    // An empty array, not null JSON, so a reader can treat "no calls" like any other list.
    hostCalls = [] { return nlohmann::json::array(); };
}

// ---- paths ----

namespace {
// One step of a path after the class name: a field, or a field with a list index.
struct Segment {
    std::string name;
    bool indexed = false;
    size_t index = 0;
};

// Splits "items[3]" into the name "items" and index 3: the bracket is at 5 and the length is 8, so
// the index text is 8 - 5 - 2 = 1 character long. Text without a bracket is taken whole as the
// name.
bool ParseSegment(const std::string& s, Segment& out, std::string* error) {
    auto open = s.find('[');
    if (open == std::string::npos) {
        out.name = s;
    } else {
        if (s.back() != ']' || open == 0) {
            *error = "bad list index in '" + s + "'";
            return false;
        }
        out.name = s.substr(0, open);
        std::string idx = s.substr(open + 1, s.size() - open - 2);
        auto v = numtext::ReadInt(idx);
        // Negative values are refused before the cast, which would turn them into huge unsigned
        // indexes.
        if (!v || *v < 0) {
            *error = "bad list index in '" + s + "'";
            return false;
        }
        out.indexed = true;
        out.index = static_cast<size_t>(*v);
    }
    if (out.name.empty()) {
        *error = "empty field name in '" + s + "'";
        return false;
    }
    return true;
}

// The first component that is Bindable wins, so component order matters on an object that carries
// several.
Bindable* BindableOn(GameObject* go) {
    if (!go) return nullptr;
    for (auto& c : go->components())
        if (auto* b = dynamic_cast<Bindable*>(c.get())) return b;
    return nullptr;
}
}  // namespace

// Walks from a panel through its bound fields, one dot at a time. For "SomePanel.rows[2].button"
// it finds the panel, takes element 2 of its list "rows", then looks up "button" in that element's
// own fields. Returns null and fills error at the first step that fails.
GameObject* ResolveUiPath(const std::string& path, std::string* error) {
    std::string dummy;
    // Lets the code below write the reason without testing for null each time.
    if (!error) error = &dummy;
    std::vector<std::string> parts;
    std::stringstream ss(path);
    // An empty part in the middle, as in "A..b", is kept and refused by ParseSegment; a single dot
    // at the end adds no part.
    for (std::string p; std::getline(ss, p, '.');) parts.push_back(p);
    if (parts.size() < 2 || parts[0].empty()) {
        *error = "'" + path + "' is not Class.field";
        return nullptr;
    }
    UIBase* panel = UIManager::Instance().Find(parts[0]);
    if (!panel) {
        *error = "no panel of class " + parts[0];
        return nullptr;
    }
    const Bindable* scope = panel;
    std::string where = parts[0];
    GameObject* go = nullptr;
    for (size_t i = 1; i < parts.size(); ++i) {
        Segment seg;
        if (!ParseSegment(parts[i], seg, error)) return nullptr;
        if (!scope) {
            *error = where + " has no fields";
            return nullptr;
        }
        const FieldEntry* f = scope->FindField(seg.name);
        // A text asset is no scene object, so it counts as a missing field here.
        if (!f || f->kind == FieldEntry::Kind::TextAsset) {
            *error = where + " has no field " + seg.name;
            return nullptr;
        }
        Bindable* next = nullptr;
        if (f->kind == FieldEntry::Kind::List) {
            if (!seg.indexed) {
                *error = where + "." + seg.name + " is a list; give an index";
                return nullptr;
            }
            size_t n = f->count();
            if (seg.index >= n) {
                *error = where + "." + seg.name + " has " + std::to_string(n) + " items, no [" +
                         std::to_string(seg.index) + "]";
                return nullptr;
            }
            go = f->element(seg.index);
            next = f->item ? f->item(seg.index) : nullptr;
        } else {
            if (seg.indexed) {
                *error = where + "." + seg.name + " is not a list";
                return nullptr;
            }
            go = f->object ? f->object() : nullptr;
            next = f->bindable ? f->bindable() : nullptr;
        }
        where += "." + parts[i];
        if (!go) {
            *error = where + " is empty";
            return nullptr;
        }
        // The field's own bindable goes first, then a Bindable component on the object. Null is
        // fine when the path ends here; only a further segment then fails with "has no fields".
        scope = next ? next : BindableOn(go);
    }
    return go;
}

// ---- parsing ----

namespace {
std::vector<std::string> Tokens(const std::string& s) {
    std::vector<std::string> out;
    std::stringstream ss(s);
    for (std::string t; ss >> t;) out.push_back(t);
    return out;
}

// A # starts a comment only at the start of the line or after a blank, so "a#b" stays whole. The
// cut comes before parsing, so it shortens the text of a host command too.
std::string StripComment(const std::string& s) {
    for (size_t i = 0; i < s.size(); ++i)
        if (s[i] == '#' && (i == 0 || s[i - 1] == ' ' || s[i - 1] == '\t')) return s.substr(0, i);
    return s;
}

// Leaves v untouched on failure, and refuses infinities and NaN, which could not be a screen
// position.
bool ReadCoord(const std::string& t, float& v) {
    auto r = numtext::ReadFloat(t);
    if (!r || !std::isfinite(*r)) return false;
    v = *r;
    return true;
}
}  // namespace

// Appends at most one command to out and returns an empty string, or returns the reason and
// appends nothing. Blank and comment-only lines succeed without adding a command.
std::string ScriptRunner::Parse(const std::string& raw, int line, std::vector<ScriptCommand>& out) {
    std::string text = StripComment(raw);
    if (!text.empty() && text.back() == '\r') text.pop_back();
    auto tok = Tokens(text);
    if (tok.empty()) return {};
    ScriptCommand c;
    c.line = line;
    const std::string& cmd = tok[0];
    // n counts the command word too, so "wait 5" needs 2; extra words are refused as well as
    // missing ones.
    auto need = [&](size_t n, const char* usage) -> std::string {
        return tok.size() == n ? std::string() : std::string("usage: ") + usage;
    };
    if (cmd == "wait") {
        if (auto e = need(2, "wait N | wait Ns"); !e.empty()) return e;
        std::string a = tok[1];
        // "2.5s" becomes 2.5 seconds. A lone "s" has no number before it, so it goes to the frame
        // branch and is refused there.
        if (a.size() > 1 && a.back() == 's') {
            auto v = numtext::ReadFloat(a.substr(0, a.size() - 1));
            if (!v || !std::isfinite(*v) || *v < 0 || *v > 86400)
                return "wait: '" + a + "' is not a number of seconds (0 to 86400)";
            c.op = ScriptCommand::Op::WaitSeconds;
            c.seconds = *v;
        } else {
            auto v = numtext::ReadInt(a);
            if (!v || *v < 0 || *v > 10'000'000) return "wait: '" + a + "' is not a number of frames (0 to 10000000)";
            c.op = ScriptCommand::Op::Wait;
            c.frames = *v;
        }
    } else if (cmd == "swipe") {
        if (auto e = need(2, "swipe left|right|up|down"); !e.empty()) return e;
        if (tok[1] != "left" && tok[1] != "right" && tok[1] != "up" && tok[1] != "down")
            return "swipe: '" + tok[1] + "' is not left, right, up or down";
        c.op = ScriptCommand::Op::Swipe;
        c.arg = tok[1];
    } else if (cmd == "tap") {
        if (auto e = need(2, "tap Class.field"); !e.empty()) return e;
        c.op = ScriptCommand::Op::Tap;
        c.arg = tok[1];
    } else if (cmd == "touch") {
        if (tok.size() < 2) return "usage: touch down X Y | touch move X Y | touch up";
        if (tok[1] == "up") {
            if (tok.size() != 2) return "usage: touch up";
            c.op = ScriptCommand::Op::TouchUp;
        } else if (tok[1] == "down" || tok[1] == "move") {
            if (tok.size() != 4) return "usage: touch " + tok[1] + " X Y";
            if (!ReadCoord(tok[2], c.x) || !ReadCoord(tok[3], c.y)) return "touch: X and Y must be numbers";
            c.op = tok[1] == "down" ? ScriptCommand::Op::TouchDown : ScriptCommand::Op::TouchMove;
        } else {
            return "touch: '" + tok[1] + "' is not down, move or up";
        }
    } else if (cmd == "key") {
        if (auto e = need(2, "key back"); !e.empty()) return e;
        if (tok[1] != "back") return "key: '" + tok[1] + "' is not back";
        c.op = ScriptCommand::Op::KeyBack;
    } else if (cmd == "host") {
        if (tok.size() < 3) return "usage: host OBJECT METHOD [TEXT]";
        c.op = ScriptCommand::Op::Host;
        c.arg = tok[1];
        c.method = tok[2];
        // The text is the rest of the line as written, blanks included.
        size_t pos = text.find(tok[0]) + tok[0].size();
        // Each search starts behind the previous word, so repeated words are not confused: in
        // "host A A hi" the second A is found at 7, which leaves " hi" as the rest.
        pos = text.find(tok[1], pos) + tok[1].size();
        pos = text.find(tok[2], pos) + tok[2].size();
        std::string rest = text.substr(pos);
        // Only the blanks around the text are trimmed; without any text b is npos and the command
        // carries an empty string.
        size_t b = rest.find_first_not_of(" \t"), e = rest.find_last_not_of(" \t");
        c.text = b == std::string::npos ? std::string() : rest.substr(b, e - b + 1);
    } else if (cmd == "solve") {
        if (auto e = need(1, "solve"); !e.empty()) return e;
        c.op = ScriptCommand::Op::Solve;
    } else if (cmd == "dump") {
        if (auto e = need(2, "dump FILE|-"); !e.empty()) return e;
        c.op = ScriptCommand::Op::Dump;
        c.arg = tok[1];
    } else if (cmd == "screenshot") {
        if (auto e = need(2, "screenshot FILE.png"); !e.empty()) return e;
        c.op = ScriptCommand::Op::Screenshot;
        c.arg = tok[1];
    } else if (cmd == "quit") {
        if (auto e = need(1, "quit"); !e.empty()) return e;
        c.op = ScriptCommand::Op::Quit;
    } else {
        return "unknown command '" + cmd + "'";
    }
    out.push_back(std::move(c));
    return {};
}

// All or nothing: the first bad line empties the command list and is kept in load_, so Run cannot
// play half a script. Lines count from 1, blank ones included, to match a text editor.
bool ScriptRunner::Load(const std::string& script) {
    commands_.clear();
    load_ = {};
    std::stringstream ss(script);
    int n = 0;
    for (std::string line; std::getline(ss, line);) {
        ++n;
        std::string e = Parse(line, n, commands_);
        if (!e.empty()) {
            load_ = {false, n, e, false};
            commands_.clear();
            return false;
        }
    }
    return true;
}

bool ScriptRunner::LoadFile(const std::string& path) {
    auto r = fs::ReadFile(path, 16ull << 20);
    if (!r.ok()) {
        load_ = {false, 0, "cannot read script " + path + (r.error.empty() ? "" : ": " + r.error), false};
        commands_.clear();
        return false;
    }
    return Load(r.data);
}

// ---- running ----

namespace {
// Presses the centre of a control through the real input path, so a tap succeeds only where a
// player's touch would. The checks run from the path to the object's state and then to what lies
// on top, so the text names the first obstacle.
std::string Tap(const std::string& path) {
    std::string why;
    GameObject* go = ResolveUiPath(path, &why);
    if (!go) return "tap " + path + ": " + why;
    if (!go->activeInHierarchy()) return "tap " + path + ": inactive";
    auto* sel = go->GetComponent<Selectable>();
    if (!sel) return "tap " + path + ": not a button or toggle";
    if (!sel->IsInteractable()) return "tap " + path + ": not interactable";
    auto* rt = go->GetComponent<RectTransform>();
    if (!rt) return "tap " + path + ": has no rectangle";
    if (!engine().FindObjectOfType<UiInputModule>()) return "tap " + path + ": no UI input pass in the scene";
    Vector2 at = ScreenCenterOf(*rt);
    Selectable* hit = UiInputModule::SelectableAt(at);
    // The control that takes touches at the centre must be this very one; otherwise the graphic
    // found there is named as the cover.
    if (hit != sel) {
        Graphic* g = UiInputModule::GraphicAt(at);
        return "tap " + path + ": covered by " +
               (g ? g->gameObject()->name : std::string("nothing that takes touches"));
    }
    Input& in = engine().input();
    in.PointerDown(at);
    engine().Frame(1.f / 60.f);
    // Cleared before the release, so an earlier click on the same control cannot pass for this
    // one.
    UiInputModule::ClearLastClicked();
    in.PointerUp();
    engine().Frame(1.f / 60.f);
    if (UiInputModule::lastClickedObject() != go->id()) return "tap " + path + ": the click did not reach it";
    return {};
}
}  // namespace

std::string ScriptRunner::Execute(const ScriptCommand& c, bool* quit) {
    Engine& e = engine();
    switch (c.op) {
        case ScriptCommand::Op::Wait: e.RunFrames(c.frames); return {};
        case ScriptCommand::Op::WaitSeconds: {
            // Comes before the time scale check, so "wait 0s" succeeds even while game time stands
            // still.
            if (c.seconds <= 0) return {};
            if (e.time().timeScale <= 0)
                return "wait " + numtext::Shortest(c.seconds) + "s: game time is stopped (time scale 0)";
            // The small margin absorbs rounding: 60 steps of 1/60 s may add up to slightly less
            // than 1 and would otherwise cost an extra frame.
            double until = e.time().time + c.seconds - 1e-5;
            // Bounds the loop in case time stops or slows during the wait. Two seconds allow 2 *
            // 60 + 10 = 130 frames at scale 1 and 250 at scale 0.5; a scale above 1 does not lower
            // the limit.
            long cap = static_cast<long>(c.seconds * 60.f / std::min(1.f, e.time().timeScale)) + 10;
            for (long i = 0; i < cap && e.time().time < until && !e.quitRequested(); ++i) e.Frame(1.f / 60.f);
            return {};
        }
        case ScriptCommand::Op::Swipe: {
            std::string r = UiImports::Get().automation.swipe(c.arg);
            return r.empty() ? r : "swipe " + c.arg + ": " + r;
        }
        case ScriptCommand::Op::Tap: return Tap(c.arg);
        // Touch and key commands only queue input and run no frame, unlike tap and swipe, so a
        // script needs a wait after them for the game to react.
        case ScriptCommand::Op::TouchDown: e.input().PointerDown(CanvasToScreen({c.x, c.y})); return {};
        case ScriptCommand::Op::TouchMove: e.input().PointerMove(CanvasToScreen({c.x, c.y})); return {};
        case ScriptCommand::Op::TouchUp: e.input().PointerUp(); return {};
        case ScriptCommand::Op::KeyBack: e.input().KeyPress(Key::Back); return {};
        case ScriptCommand::Op::Host: {
            std::string r = UiImports::Get().automation.host(c.arg, c.method, c.text);
            return r.empty() ? r : "host " + c.arg + " " + c.method + ": " + r;
        }
        case ScriptCommand::Op::Solve: {
            std::string r = UiImports::Get().automation.solve();
            return r.empty() ? r : "solve: " + r;
        }
        case ScriptCommand::Op::Dump: {
            std::string why;
            if (!StateDump::Write(c.arg, &why)) return "dump: " + why;
            return {};
        }
        case ScriptCommand::Op::Screenshot: {
            std::string r = UiImports::Get().automation.screenshot(c.arg);
            return r.empty() ? r : "screenshot " + c.arg + ": " + r;
        }
        case ScriptCommand::Op::Quit:
            if (quit) *quit = true;
            e.Quit();
            return {};
    }
    return "unknown command";
}

// Gives back the load failure if there was one, else stops at the first command that fails or asks
// to quit.
ScriptResult ScriptRunner::Run() {
    if (!load_.ok) return load_;
    ScriptResult res;
    for (const ScriptCommand& c : commands_) {
        // The game may ask to quit by itself during a command; the rest is then skipped and
        // reported as a quit, not as an error.
        if (engine().quitRequested()) {
            res.quit = true;
            break;
        }
        bool quit = false;
        std::string err;
        try {
            err = Execute(c, &quit);
        } catch (const std::exception& ex) {
            // An exception becomes an ordinary script failure, so the report still names the line
            // that caused it.
            err = std::string("failed: ") + ex.what();
        }
        if (!err.empty()) {
            log::Error("script line {}: {}", c.line, err);
            return {false, c.line, err, false};
        }
        if (quit) {
            res.quit = true;
            break;
        }
    }
    return res;
}
