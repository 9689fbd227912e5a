// The device record's helpers.
#include "IOSDevice.h"
#include "TestHelpers.h"
#include "core/FileUtils.h"

#include <gtest/gtest.h>

namespace {

struct ModelCase {
    const char* name;
    const char* productType;
    const char* model;
};

class ModelName : public ::testing::TestWithParam<ModelCase> {};

TEST_P(ModelName, FromProductType) {
    IOSDevice d;
    d.productType = QString::fromLatin1(GetParam().productType);
    EXPECT_EQ(d.modelName(), QString::fromLatin1(GetParam().model));
}

INSTANTIATE_TEST_SUITE_P(
    Table, ModelName,
    ::testing::Values(ModelCase{"iPhone3GS", "iPhone2,1", "iPhone 3GS"}, ModelCase{"iPhone4", "iPhone3,3", "iPhone 4"},
                      ModelCase{"iPhone4S", "iPhone4,1", "iPhone 4S"}, ModelCase{"iPhone5", "iPhone5,2", "iPhone 5"},
                      ModelCase{"iPhone5C", "iPhone5,4", "iPhone 5C"}, ModelCase{"iPhone5S", "iPhone6,1", "iPhone 5S"},
                      ModelCase{"iPad2", "iPad2,3", "iPad 2"}, ModelCase{"iPadMini", "iPad2,5", "iPad mini"},
                      ModelCase{"iPad3", "iPad3,1", "iPad 3"}, ModelCase{"iPad4", "iPad3,6", "iPad 4"},
                      ModelCase{"gapInTheTable", "iPad2,4", "iPad2,4"}, ModelCase{"iPod", "iPod5,1", "iPod5,1"},
                      ModelCase{"nameIgnoresCase", "iphone4,1", "iPhone 4S"},
                      ModelCase{"twoDigitMajor", "iPhone12,1", "iPhone12,1"},
                      ModelCase{"otherForm", "iPhone6,1 ", "iPhone6,1 "}, ModelCase{"empty", "", ""},
                      // 184467440737095517 * 100 + 117 is 201 in wrapped 64 bits.
                      ModelCase{"wrapsOntoAModel", "iPhone184467440737095517,117", "iPhone184467440737095517,117"},
                      ModelCase{"minorNearInt64", "iPhone2,9223372036854775807", "iPhone2,9223372036854775807"}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(IOSDevice, VersionNumbers) {
    IOSDevice d;
    EXPECT_TRUE(d.versionNumbers().isEmpty());
    d.productVersion = QStringLiteral("6.1.3");
    EXPECT_EQ(d.versionNumbers(), (QList<int>{6, 1, 3}));
    d.productVersion = QStringLiteral("10.3");
    EXPECT_EQ(d.versionNumbers(), (QList<int>{10, 3}));
}

TEST(IOSDevice, NewRecordIsEmptyAndOffline) {
    const IOSDevice d;
    EXPECT_FALSE(d.isConnected());
    EXPECT_TRUE(d.uniqueDeviceId.isNull());
}

struct CacheCase {
    const char* name;
    const char* udid;
    const char* folder;  // below the data root
};

class CacheDir : public ::testing::TestWithParam<CacheCase> {};

TEST_P(CacheDir, IsCreatedInsideTheCacheFolder) {
    IOSDevice d;
    d.uniqueDeviceId = QString::fromLatin1(GetParam().udid);
    const QDir dir = d.cacheDir();
    EXPECT_TRUE(dir.exists());
    EXPECT_EQ(dir.absolutePath(), QDir::cleanPath(appDataDir().absoluteFilePath(QString::fromLatin1(GetParam().folder))));
}

INSTANTIATE_TEST_SUITE_P(
    Ids, CacheDir,
    ::testing::Values(CacheCase{"udid", "00008030-001A2B3C4D5E", "ios_cache/00008030-001A2B3C4D5E"},
                      CacheCase{"empty", "", "ios_cache/d41d8cd98f00b204e9800998ecf8427e"},
                      CacheCase{"parentFolder", "..", "ios_cache/58b9e70b65a77700ba66e9c64d6b9f89"},
                      CacheCase{"pathOut", "../../etc", "ios_cache/80c4558e4ede4b0568bdfa6f401025c2"}),
    [](const auto& i) { return std::string(i.param.name); });

}  // namespace
