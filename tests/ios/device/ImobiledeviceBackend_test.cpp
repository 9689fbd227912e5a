// The real backend: it links, and talks to usbmuxd when one runs here.
#include "ImobiledeviceBackend.h"
#include "TestHelpers.h"

#include <gtest/gtest.h>

namespace {

TEST(ImobiledeviceBackend, AnswersForTheRunningUsbmuxd) {
    ImobiledeviceBackend backend;
    QString reason;
    if (!backend.probe(reason))
        GTEST_SKIP() << "no usbmuxd answers on this machine: " << reason.toStdString();
    EXPECT_TRUE(backend.subscribe([](DeviceEvent, const QString&) {}, reason)) << reason.toStdString();
    backend.unsubscribe();
    std::unique_ptr<DeviceConnection> connection;
    EXPECT_NE(backend.connect(QStringLiteral("no-such-device-udid"), connection), 0);
    EXPECT_FALSE(connection);
}

}  // namespace
