/*
 * Builds the installation proxy's browse replies as XML property lists and serves them. serve
 * reads one request and answers only a Browse of User applications. It writes each stored reply as
 * its own frame, in order, and then blocks on one more read until the client goes away.
 */
#include "FakeInstallationProxyService.h"

#include "FakeServicePeer.h"

QByteArray FakeInstallationProxyService::reply(const QList<QPair<QString, QString>>& apps, const QString& status) {
    CFType list = CFType::newArray();
    for (const auto& [id, name] : apps) {
        CFType app = CFType::newDictionary();
        app.set(QStringLiteral("CFBundleIdentifier"), CFType::fromString(id));
        // An empty name leaves the key out entirely rather than writing an empty string.
        if (!name.isEmpty())
            app.set(QStringLiteral("CFBundleName"), CFType::fromString(name));
        list.append(app);
    }
    CFType r = CFType::newDictionary();
    r.set(QStringLiteral("CurrentList"), list).set(QStringLiteral("Status"), CFType::fromString(status));
    return r.toPlistData(CFType::XmlFormat);
}

void FakeInstallationProxyService::serve(FakeServicePeer& peer) {
    const CFType request = peer.readMessage();
    // Any other command or application type ends the session without a single reply frame.
    if (request.value(QStringLiteral("Command")).toString() != QLatin1String("Browse") ||
        request.value(QStringLiteral("ClientOptions")).value(QStringLiteral("ApplicationType")).toString() !=
            QLatin1String("User"))
        return;
    for (const QByteArray& r : replies_)
        if (!peer.writeFrame(r))
            return;
    peer.readMessage();  // until the client closes
}
