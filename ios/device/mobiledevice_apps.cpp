/*
 * Lists the user-installed apps by starting the installation proxy and sending a single Browse
 * request limited to ApplicationType User. It then reads replies until one has a Status of
 * Complete, turning each CurrentList entry into an IOSAppEntry. Only a full exchange closes the
 * connection and sorts the list; any exception returns what had been gathered up to that point.
 */
#include "mobiledevice_apps.h"

#include "CFType.h"
#include "ServiceConnection.h"
#include "mobiledevice.h"
#include "mobiledevice_socket.h"

#include <QDebug>

#include <algorithm>
#include <exception>

QList<IOSAppEntry> listInstalledUserApps(const QString& device) {
    QList<IOSAppEntry> apps;
    std::unique_ptr<ServiceConnection> connection;
    try {
        connection = mobiledevice_start_service(device, "com.apple.mobile.installation_proxy");
        CFType options = CFType::newDictionary();
        options.set(QStringLiteral("ApplicationType"), CFType::fromString(QStringLiteral("User")));
        CFType request = CFType::newDictionary();
        request.set(QStringLiteral("Command"), CFType::fromString(QStringLiteral("Browse")))
            .set(QStringLiteral("ClientOptions"), options);
        mobiledevice_sendmsg(*connection, request, false, kDeviceMessageTimeoutMs);
        // The list can arrive across several replies, and each one adds its entries. The loop ends
        // on a Status of "Complete" in any letter case.
        for (;;) {
            const CFType reply = mobiledevice_recmsg(*connection, CFType(), kDeviceMessageTimeoutMs);
            const CFType list = reply.value(QStringLiteral("CurrentList"));
            for (int i = 0; i < list.arrayCount(); ++i) {
                const CFType app = list.at(i);
                IOSAppEntry e;
                e.identifier = app.value(QStringLiteral("CFBundleIdentifier")).toString();
                e.name = app.value(QStringLiteral("CFBundleName")).toString();
                if (e.name.isEmpty())
                    e.name = e.identifier;
                apps.append(e);
            }
            if (reply.value(QStringLiteral("Status")).toString().compare(QLatin1String("Complete"), Qt::CaseInsensitive) == 0)
                break;
        }
    } catch (const std::exception& e) {
        qDebug("listInstalledUserApps: %s", e.what());
        return apps;  // the connection closes with its owner
    }
    connection->close();
    // Compared in lower case; the order among equal names is not fixed, since std::sort is not
    // stable.
    std::sort(apps.begin(), apps.end(),
              [](const IOSAppEntry& a, const IOSAppEntry& b) { return a.name.toLower() < b.name.toLower(); });
    return apps;
}
