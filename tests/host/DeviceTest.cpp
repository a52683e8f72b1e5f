/*
 * Checks the small device services by putting lambdas into HostImports to catch what would reach
 * the screen or the system clipboard, and by reading the scripted host's calls or the log for the
 * rest.
 */
#include "HostFixture.h"
#include "host/AndroidApiExtension.h"
#include "host/AndroidToast.h"

TEST_F(HostTest, ToastsGoToTheScreenAndTheLog) {
    std::vector<std::pair<std::string, float>> shown;
    HostImports::Get().showToast = [&](const std::string& t, float s) { shown.emplace_back(t, s); };
    AndroidToast::Toast("已复制", AndroidToast::eShort);
    AndroidApiExtension::MakeToast("网络异常");
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].first, "已复制");
    EXPECT_LT(shown[0].second, shown[1].second);  // the long toast stays longer
    EXPECT_TRUE(pb::log::Contains("Toast:已复制"));
    // A hook that throws must not take the caller down with it, so both toast functions are tried
    // against this one.
    HostImports::Get().showToast = [](const std::string&, float) { throw std::runtime_error("no screen"); };
    AndroidToast::Toast("x", AndroidToast::eLong);  // swallowed
    AndroidApiExtension::MakeToast("x");
}

TEST_F(HostTest, ClipboardVibrationAndThisMachine) {
    AndroidApiExtension::SetCopy("邀请码 123");
    EXPECT_EQ(AndroidApiExtension::GetCopy(), "邀请码 123");
    std::string system;
    HostImports::Get().setClipboard = [&](const std::string& t) { system = t; };
    AndroidApiExtension::SetCopy("abc");
    EXPECT_EQ(system, "abc");

    AndroidApiExtension::Shake(0.5f);
    AndroidApiExtension::Shake();
    // The two shakes leave a single host call, and the 0.5 is not passed on as an argument.
    // Without a host the number shows up in the log instead.
    EXPECT_EQ(Methods(), std::vector<std::string>{"setVibrator"});
    EXPECT_TRUE(script->Calls()[0].args.empty());
    UseNoHost();
    AndroidApiExtension::Shake(0.5f);
    EXPECT_TRUE(pb::log::Contains("vibrate 0.5"));

    EXPECT_FALSE(AndroidApiExtension::DeviceName().empty());
    EXPECT_FALSE(AndroidApiExtension::DeviceModel().empty());
    EXPECT_NE(AndroidApiExtension::OperatingSystem().find("Linux"), std::string::npos);
    EXPECT_EQ(AndroidApiExtension::DiviceType(), "Desktop or laptop computer");
    EXPECT_EQ(AndroidApiExtension::DiviceTypeText(AndroidApiExtension::DeviceType::Handheld),
              "A handheld device like mobile phone or a tablet");
    EXPECT_EQ(AndroidApiExtension::GetPath().rfind("file://", 0), 0u);
}
