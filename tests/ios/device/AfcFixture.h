#pragma once
// The fake device with its file service over a temporary folder, an app
// container for house_arrest, and a way to put a scripted AFC peer in place.
#include "FakeAfcService.h"
#include "FakeServicePeer.h"
#include "IosFixture.h"
#include "TestHelpers.h"

#include <QTemporaryDir>

#include <functional>

class AfcFixture : public IosFixture {
protected:
    static inline const QString kApp = QStringLiteral("com.example.notes");

    void SetUp() override {
        IosFixture::SetUp();
        ASSERT_TRUE(tmp.isValid());
        afc = std::make_shared<FakeAfcDevice>();
        const QString media = root(), container = tmp.filePath(QStringLiteral("container"));
        QDir().mkpath(media);
        QDir().mkpath(container);
        auto device = afc;
        backend->addService(QString::fromLatin1(FakeAfcService::kName),
                            [device, media](const QString&) { return std::make_unique<FakeAfcService>(device, media); });
        backend->addService(QString::fromLatin1(FakeHouseArrestService::kName), [device, container](const QString&) {
            return std::make_unique<FakeHouseArrestService>(device, QHash<QString, QString>{{kApp, container}});
        });
    }

    QString root() const { return tmp.filePath(QStringLiteral("media")); }

    // Replaces the file service by a peer that answers each request with the
    // next of replies (operation, payload) and then closes.
    void scriptReplies(QList<std::pair<quint64, QByteArray>> replies) {
        backend->addService(QString::fromLatin1(FakeAfcService::kName), [replies](const QString&) {
            return FakeService::fromFunction([replies](FakeServicePeer& peer) {
                for (const auto& [op, payload] : replies) {
                    FakeAfcRequest r;
                    if (!FakeAfcService::readRequest(peer, r) || !FakeAfcService::writeReply(peer, op, payload))
                        return;
                }
            });
        });
    }

    QTemporaryDir tmp;
    std::shared_ptr<FakeAfcDevice> afc;
};

inline QByteArray le64(quint64 v) {
    QByteArray b(8, '\0');
    for (int i = 0; i < 8; ++i)
        b[i] = char((v >> (8 * i)) & 0xFF);
    return b;
}
