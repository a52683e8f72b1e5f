/*
 * Answers device queries and small platform actions on a Linux desktop. Identity texts are built
 * from uname and system files, and a file that cannot be read yields an empty string instead of an
 * error. Toasts and the clipboard go through the HostImports hooks and do nothing when a hook is
 * not set.
 */
#include "host/AndroidApiExtension.h"

#include <sys/utsname.h>

#include "host/AndroidToast.h"
#include "host/HostImports.h"
#include "platform/FileIO.h"
#include "platform/Host.h"
#include "platform/Log.h"
#include "platform/Paths.h"
#include "util/UtilApi.h"

namespace {
std::string FirstLine(const char* path) {
    auto r = pb::fs::ReadFile(path, 4096);
    if (!r.ok()) return {};
    // A file without a newline is taken whole, since substr accepts npos as its length.
    std::string s = r.data.substr(0, r.data.find('\n'));
    return std::string(numtext::Trim(s));
}

// A value of /etc/os-release, quotes taken off.
std::string OsRelease(std::string_view key) {
    auto r = pb::fs::ReadFile("/etc/os-release", 64 * 1024);
    if (!r.ok()) return {};
    size_t pos = 0;
    while (pos < r.data.size()) {
        size_t end = r.data.find('\n', pos);
        std::string_view line =
            std::string_view(r.data).substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        // A last line without a newline moves pos to the end, which finishes the loop after that
        // line.
        pos = end == std::string::npos ? r.data.size() : end + 1;
        // Requiring '=' right after the key keeps a longer key with the same beginning from
        // matching.
        if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == '=') {
            std::string_view v = line.substr(key.size() + 1);
            // Quotes come off only as a matching pair; a value that is a single quote character
            // stays as it is.
            if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
                v = v.substr(1, v.size() - 2);
            return std::string(v);
        }
    }
    return {};
}

utsname Uname() {
    utsname u{};
    // On failure the struct is zeroed, so its fields read as empty strings.
    if (uname(&u) != 0) u = utsname{};
    return u;
}
}  // namespace

std::string AndroidApiExtension::GetPath() { return "file://" + pb::paths::AssetsDir().string() + "/"; }

void AndroidApiExtension::Shake() { pb::log::Info("vibrate (short)"); }

void AndroidApiExtension::Shake(float time) {
    if (!pb::host::HasHost()) {
        pb::log::Info("vibrate {}", time);
        return;
    }
    try {
        pb::host::Call("setVibrator");
    } catch (...) {
        pb::log::Error("调用震动失败：时长：{}", time);
    }
}

// A toast is only a notice, so an exception from the hook is swallowed and the caller carries on.
void AndroidApiExtension::MakeToast(const std::string& info) {
    try {
        if (auto& show = HostImports::Get().showToast) show(info, AndroidToast::Seconds(AndroidToast::eLong));
    } catch (...) {}
}

// Gives "product (machine)", or the machine type alone when the product name cannot be read.
std::string AndroidApiExtension::DeviceModel() {
    std::string product = FirstLine("/sys/devices/virtual/dmi/id/product_name");
    std::string machine = Uname().machine;
    if (product.empty()) return machine;
    return product + " (" + machine + ")";
}

std::string AndroidApiExtension::DeviceName() { return Uname().nodename; }

std::string AndroidApiExtension::OperatingSystem() {
    utsname u = Uname();
    std::string name = OsRelease("PRETTY_NAME");
    std::string kernel = std::string(u.sysname) + " " + u.release;
    // The distribution name leads with the kernel in brackets; without a name the kernel text
    // stands alone.
    return name.empty() ? kernel : name + " (" + kernel + ")";
}

// Uses the system's machine id as the identifier; empty if that file cannot be read.
std::string AndroidApiExtension::IMEI() { return FirstLine("/etc/machine-id"); }

std::string AndroidApiExtension::DiviceTypeText(DeviceType type) {
    switch (type) {
        case DeviceType::Unknown: return "Unknown";
        case DeviceType::Handheld: return "A handheld device like mobile phone or a tablet";
        case DeviceType::Console: return "A stationary gaming console";
        case DeviceType::Desktop: return "Desktop or laptop computer";
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return {};
}

std::string AndroidApiExtension::DiviceType() { return DiviceTypeText(DeviceType::Desktop); }

void AndroidApiExtension::SetCopy(const std::string& text) {
    if (auto& set = HostImports::Get().setClipboard) set(text);
}

std::string AndroidApiExtension::GetCopy() {
    auto& get = HostImports::Get().getClipboard;
    return get ? get() : std::string();
}
