/*
 * Checks that a FakeHost installed as the current host answers HostCall from its script and
 * records each call, answered or not.
 */
#include "host/FakeHost.h"

#include <gtest/gtest.h>

#include "host/Host.h"

namespace {

TEST(FakeHost, UnscriptedMethodsAreMissingAndEveryCallIsRecorded) {
    auto owned = std::make_unique<FakeHost>();
    // Taken before the move, because SetCurrentHost takes ownership.
    FakeHost& host = *owned;
    SetCurrentHost(std::move(owned));

    host.Answer("GetISOCountry", "KR");
    // Arguments count from 0, so index 1 of ok, OK, en gives OK.
    host.EchoArgument("getStringFromKey", 1);
    EXPECT_EQ(HostCall("GetISOCountry", {}, "US"), "KR");
    EXPECT_EQ(HostCall("getStringFromKey", {"ok", "OK", "en"}, ""), "OK");
    EXPECT_EQ(HostCall("HasVideoAd", {}, "0"), "0");  // missing: the caller's default
    host.Forget("GetISOCountry");
    EXPECT_EQ(HostCall("GetISOCountry", {}, "US"), "US");

    // Forget drops the answer but not the recorded calls, so GetISOCountry appears twice.
    EXPECT_EQ(host.Methods(), (std::vector<std::string>{"GetISOCountry", "getStringFromKey",
                                                        "HasVideoAd", "GetISOCountry"}));
    ASSERT_EQ(host.CallsOf("getStringFromKey").size(), 1u);
    EXPECT_EQ(host.CallsOf("getStringFromKey")[0].args,
              (std::vector<std::string>{"ok", "OK", "en"}));
    SetCurrentHost(nullptr);
}

}  // namespace
