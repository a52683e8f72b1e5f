#pragma once
// One JSON object describing the running game, for scripts, tests and people:
//   record, state, normal, popups, panels, tip, level, analytics, hostCalls, logErrors.
// "panels" maps each shown panel's class to its bound widgets: the field name (lists as
// "name[i]", an item's fields as "name[i].field") to {"active"} plus, where they apply,
// "interactable" (buttons and toggles), "text" (texts, and a button's label), "isOn" (toggles)
// and "fill" (filled images).
#include <string>

#include <nlohmann/json.hpp>

class StateDump {
public:
    static nlohmann::json Snapshot();
    // target: a file path, or "-" for the standard output. False (and why) when it cannot write.
    static bool Write(const std::string& target, std::string* error = nullptr);
};
