#include "SyncSession.h"

#include "ios/device/ServiceConnection.h"
#include "ios/device/mobiledevice_sync.h"

#include <QDateTime>

SyncSession::SyncSession(const QString& device, const QString& shortName)
    : device_(device),
      shortName_(shortName),
      dataClass_(QStringLiteral("com.apple.") + shortName, QStringLiteral("---"),
                 QDateTime::currentDateTime().toString(Qt::ISODate)) {}

SyncSession::~SyncSession() { close(); }

QList<CFType> SyncSession::loadAll() {
    mobiledevice_sync_set_tethered(device_, shortName_, false);
    mobiledevice_sync_start(device_, dataClass_, connection_, false);
    QList<CFType> batches = mobiledevice_sync_get_all_records(*connection_, dataClass_);
    // A load ends without a finish message: the device's data stays as it is.
    close();
    return batches;
}

CFType SyncSession::send(const CFType& records) {
    if (!connection_)
        mobiledevice_sync_start(device_, dataClass_, connection_, true);
    return mobiledevice_sync_send_changes(*connection_, records, dataClass_, deletion());
}

void SyncSession::finish() {
    if (!connection_)
        return;
    mobiledevice_sync_finish(*connection_, dataClass_);
    close();
}

CFType SyncSession::deletion() { return CFType::fromString(QStringLiteral("___EmptyParameterString___")); }

void SyncSession::close() {
    if (connection_)
        connection_->close();
    connection_.reset();
}
