#include "shell/AndroidDeviceInfoForm.h"
#include "shell/IOSDeviceInfoForm.h"

#include "android/AndroidDevice.h"
#include "ios/device/IOSDevice.h"

#include <QLabel>

#include <gtest/gtest.h>

namespace {

QStringList values(const deviceinfo::Parts& parts) {
    QStringList out;
    for (QLabel* l : parts.values)
        out << l->text();
    return out;
}

TEST(IOSDevicePage, ShowsTheRecordAndTheCacheLink) {
    auto dev = std::make_unique<IOSDevice>();
    dev->deviceName = QStringLiteral("Anna's <iPhone>");
    dev->productType = QStringLiteral("iPhone5,2");
    dev->productVersion = QStringLiteral("7.0.4");
    dev->serialNumber = QStringLiteral("SN1");
    dev->uniqueDeviceId = QStringLiteral("0123abcd");
    dev->imei = QStringLiteral("35123");
    IOSDeviceInfoForm page(dev.get());
    dev.reset();  // the page keeps nothing of the record
    EXPECT_TRUE(page.toolbarActions().isEmpty());
    EXPECT_EQ(page.parts.lbDeviceName->text(), QStringLiteral("Anna's <iPhone>"));
    EXPECT_EQ(page.parts.lbDeviceName->textFormat(), Qt::PlainText);
    const QStringList v = values(page.parts);
    EXPECT_EQ(v.mid(0, 5), (QStringList{QStringLiteral("iPhone 5"), QStringLiteral("7.0.4"), QStringLiteral("SN1"),
                                        QStringLiteral("0123abcd"), QStringLiteral("35123")}));
    EXPECT_TRUE(v[5].endsWith(QStringLiteral(">0123abcd</a>"))) << v[5].toStdString();
    EXPECT_TRUE(page.parts.values[5]->toolTip().endsWith(QStringLiteral("/ios_cache/0123abcd")));
}

TEST(IOSDevicePage, UnknownProductTypeShownAsItIs) {
    IOSDevice dev;
    dev.productType = QStringLiteral("iPhone10,3");
    dev.uniqueDeviceId = QStringLiteral("u1");
    IOSDeviceInfoForm page(&dev);
    EXPECT_EQ(page.parts.values[0]->text(), QStringLiteral("iPhone10,3"));
}

struct AndroidCase {
    const char* name;
    bool wifi;
    QString method;
    QString id;
};

class AndroidDevicePage : public ::testing::TestWithParam<AndroidCase> {};

TEST_P(AndroidDevicePage, ConnectionMethodAndDeviceId) {
    const AndroidCase& c = GetParam();
    AndroidDevice dev;
    dev.serial = QStringLiteral("emulator-5554");
    dev.uid = QStringLiteral("app-uid-7");
    dev.wifi = c.wifi;
    dev.manufacturer = QStringLiteral("Acme");
    dev.model = QStringLiteral("X1");
    dev.sdk = QStringLiteral("4.4");
    dev.imei = QStringLiteral("356938035643809");
    AndroidDeviceInfoForm page(&dev);
    EXPECT_EQ(page.parts.lbDeviceName->text(), QStringLiteral("Acme X1"));
    EXPECT_EQ(values(page.parts).mid(0, 5), (QStringList{QStringLiteral("Acme X1"), QStringLiteral("4.4"), c.id, c.method,
                                                         QStringLiteral("356938035643809")}));
    EXPECT_TRUE(page.parts.values[5]->toolTip().endsWith(QStringLiteral("/android_cache/356938035643809")));
}

INSTANTIATE_TEST_SUITE_P(Methods, AndroidDevicePage,
                         ::testing::Values(AndroidCase{"usb", false, QStringLiteral("USB"), QStringLiteral("emulator-5554")},
                                           AndroidCase{"wifi", true, QStringLiteral("Wi-Fi"), QStringLiteral("app-uid-7")}),
                         [](const auto& i) { return std::string(i.param.name); });

}  // namespace
