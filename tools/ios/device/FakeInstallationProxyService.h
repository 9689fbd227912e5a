#pragma once
// A simulated installation proxy ("com.apple.mobile.installation_proxy"):
// answers a "Browse" of user applications with its scripted replies, in
// order, then waits for the client to close.
#include "CFType.h"
#include "FakeService.h"

#include <QList>
#include <QPair>

class FakeServicePeer;

class FakeInstallationProxyService final : public FakeService {
public:
    inline static const char kName[] = "com.apple.mobile.installation_proxy";
    explicit FakeInstallationProxyService(QList<QByteArray> replies) : replies_(std::move(replies)) {}
    void serve(FakeServicePeer& peer) override;

    // A reply as the device writes it: {"CurrentList": [apps...], "Status": status};
    // an app's empty name leaves "CFBundleName" out.
    static QByteArray reply(const QList<QPair<QString, QString>>& apps, const QString& status);

private:
    QList<QByteArray> replies_;  // XML property lists: CFType values stay on one thread
};
