#pragma once
// Device services. On a desktop: vibration is logged, toasts go to the UI layer, the clipboard
// is the system's (through the backend) and the device descriptions are this machine's.
#include <string>

class AndroidApiExtension {
public:
    enum class DeviceType { Unknown, Handheld, Console, Desktop };

    // The address of the packaged assets ("file://" and the assets folder on a desktop).
    static std::string GetPath();
    static void Shake();
    static void Shake(float time);
    static void MakeToast(const std::string& info);
    static std::string DeviceModel();
    static std::string DeviceName();
    static std::string OperatingSystem();
    static std::string IMEI();
    static std::string DiviceType();
    static std::string DiviceTypeText(DeviceType type);
    static void SetCopy(const std::string& text);
    static std::string GetCopy();
};
