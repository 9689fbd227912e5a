#pragma once
// The device-information exchange the two connection threads share: open the
// companion app's "device-info" service, take its "$hello:" description, say
// "$bye:" and fill the record. Runs on the calling worker thread; honours its
// CancelScope; throws std::runtime_error and the simpleprotocol exceptions.
#include "android/AndroidDevice.h"

#include <QString>

class AndroidDeviceInfoReader {
public:
    // The app must be newer than this.
    static constexpr int kMinAppVersion = 8;
    static constexpr const char* kNeededVersion = "3.1.9";
    // The wait for the description.
    static constexpr int kHelloTimeoutMs = 30000;

    static void read(AndroidDevice& device);
    static bool appRecentEnough(const AndroidDevice& device) { return device.appVersion > kMinAppVersion; }
    static QString tooOldMessage();
};
