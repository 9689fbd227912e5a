// The installed application list through the simulated installation proxy.
#include "FakeInstallationProxyService.h"
#include "FakeServicePeer.h"
#include "IosFixture.h"
#include "TestHelpers.h"
#include "mobiledevice_apps.h"

#include <gtest/gtest.h>

namespace {

class Apps : public IosFixture {
protected:
    // Registers a factory under the installation proxy's service name, so each start of that
    // service gets a new FakeInstallationProxyService built from its own copy of the captured
    // replies.
    void serve(QList<QByteArray> replies) {
        backend->addService(QString::fromLatin1(FakeInstallationProxyService::kName), [replies](const QString&) {
            return std::make_unique<FakeInstallationProxyService>(replies);
        });
    }
    // Flattens each entry to "name=identifier", so one EXPECT_EQ checks both the content and the
    // order of the whole list.
    static QStringList names(const QList<IOSAppEntry>& apps) {
        QStringList out;
        for (const IOSAppEntry& a : apps)
            out.append(a.name + QLatin1Char('=') + a.identifier);
        return out;
    }
};

// All three replies merge into one list, sorted without regard to case: alpha, Beta, com.d.noname,
// gamma, Zebra. The entry with an empty name takes its identifier as its name and sorts under it.
// The lowercase "complete" status still ends the stream.
TEST_F(Apps, RepliesMakeOneListSortedByNameInLowerCase) {
    serve({FakeInstallationProxyService::reply({{"com.b.zebra", "Zebra"}, {"com.a.alpha", "alpha"}}, "BrowsingApplications"),
           FakeInstallationProxyService::reply({{"com.c.beta", "Beta"}, {"com.d.noname", ""}}, "BrowsingApplications"),
           FakeInstallationProxyService::reply({{"com.e.gamma", "gamma"}}, "complete")});
    EXPECT_EQ(names(listInstalledUserApps(kUdid)),
              (QStringList{"alpha=com.a.alpha", "Beta=com.c.beta", "com.d.noname=com.d.noname", "gamma=com.e.gamma",
                           "Zebra=com.b.zebra"}));
}

// Without a final status, the entries that arrived come back in arrival order, B before A, and no
// sort is applied.
TEST_F(Apps, StreamCutShortGivesWhatArrivedUnsorted) {
    // One reply without "Complete", then the device closes.
    backend->addService(QString::fromLatin1(FakeInstallationProxyService::kName), [](const QString&) {
        return FakeService::fromFunction([](FakeServicePeer& p) {
            p.readMessage();
            p.writeFrame(FakeInstallationProxyService::reply({{"com.b", "B"}, {"com.a", "A"}}, "BrowsingApplications"));
        });
    });
    EXPECT_EQ(names(listInstalledUserApps(kUdid)), (QStringList{"B=com.b", "A=com.a"}));
}

TEST_F(Apps, RefusedServiceGivesAnEmptyList) {
    FakeDeviceScript script;
    // Scripts a failure code for starting the installation proxy. The listing then returns an
    // empty list instead of throwing.
    script.serviceResults.insert(QString::fromLatin1(FakeInstallationProxyService::kName), -27);
    backend->setScript(kUdid, script);
    EXPECT_TRUE(listInstalledUserApps(kUdid).isEmpty());
}

}  // namespace
