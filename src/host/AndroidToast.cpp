/*
 * Logs a toast and hands it to the imported display; exceptions from showing it stop here.
 */
#include "host/AndroidToast.h"

#include "host/HostImports.h"
#include "platform/Log.h"

void AndroidToast::Toast(const std::string& str, eToastType type) {
    pb::log::Info("Toast:{}", str);
    try {
        if (auto& show = HostImports::Get().showToast) show(str, Seconds(type));
    } catch (...) {}
}
