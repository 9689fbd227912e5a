/*
 * PageSource is a value that names where a page's data lives: an Android or iOS device, held as a
 * shared copy with an optional session, or a local database folder. folder resolves to the
 * device's stored folder when it has one, else to its cache, and storeFile joins storeFileName
 * onto that folder. devices_ is a callback listing the current sources; targets and anyDevice use
 * it, and chooseTarget offers the targets in a DataSourceSelForm.
 */
#include "PageSource.h"

#include "android/AndroidDevice.h"
#include "ios/device/IOSDevice.h"
#include "ui/pagebase/DataSourceSelForm.h"
#include "ui/pagebase/DeviceRunSession.h"
#include "ui/pagebase/LocalDbSelForm.h"

#include <QCoreApplication>

#include <algorithm>

// The one table of the kinds' files inside a source's folder.
QString PageSource::storeFileName(DeviceTreeNodeType kind) {
    // Kinds without a file fall to default and get an empty name, which storeFile turns into an
    // empty path.
    switch (kind) {
    case NodeMessages:
        return QStringLiteral("file-relay/var/mobile/Library/SMS/sms.db");
    case NodeContacts:
        return QStringLiteral("contacts.db");
    case NodeCalendar:
        return QStringLiteral("calendars.db");
    case NodeNotes:
        return QStringLiteral("notes.db");
    case NodeCallHistory:
        return QStringLiteral("calls.db");
    case NodeBookmarks:
        return QStringLiteral("bookmarks.db");
    case NodePlaylists:
        return QStringLiteral("playlists.db");
    case NodeMusic:
        return QStringLiteral("music.txt");
    case NodeRingtones:
        return QStringLiteral("ringtones.txt");
    case NodePhotos:
        return QStringLiteral("photos");
    case NodeVideos:
        return QStringLiteral("videos");
    case NodeFileSystem:
        return QStringLiteral("file-sys");
    default:
        return QString();
    }
}

PageSource::PageSource(Kind kind, DeviceList devices) : kind_(kind), devices_(std::move(devices)) {}

PageSource PageSource::forAndroid(const AndroidDevice& device, QSharedPointer<DeviceRunSession> session,
                                  DeviceList devices) {
    PageSource s(Kind::Android, std::move(devices));
    // A copy made once and shared by every copy of this PageSource; later changes to device are
    // not seen.
    s.android_ = std::make_shared<AndroidDevice>(device);
    s.session_ = std::move(session);
    return s;
}

PageSource PageSource::forIOS(const IOSDevice& device, QSharedPointer<DeviceRunSession> session, DeviceList devices) {
    PageSource s(Kind::IOS, std::move(devices));
    s.ios_ = std::make_shared<IOSDevice>(device);
    s.session_ = std::move(session);
    return s;
}

PageSource PageSource::forLocalDb(const QDir& folder, DeviceList devices) {
    PageSource s(Kind::LocalDb, std::move(devices));
    s.localDb_ = folder;
    return s;
}

bool PageSource::loadOnce(DeviceTreeNodeType kind, const std::function<bool()>& load) const {
    // Without a session, load runs on every call.
    return session_ ? session_->loadOnce(kind, load) : load();
}

bool PageSource::stored() const {
    // A device counts as stored when its record carries a folder (virtualFolder or offlineFolder).
    if (android_)
        return !android_->virtualFolder.isEmpty();
    if (ios_)
        return !ios_->offlineFolder.isEmpty();
    return false;
}

bool PageSource::connected() const {
    if (android_)
        return !stored();
    // An iOS device must also report isConnected; an Android one counts as connected whenever it
    // is not stored.
    if (ios_)
        return !stored() && ios_->isConnected();
    return false;
}

QDir PageSource::folder() const {
    if (android_)
        return stored() ? QDir(android_->virtualFolder) : android_->cacheDir();
    if (ios_)
        return stored() ? QDir(ios_->offlineFolder) : ios_->cacheDir();
    // Local databases, and Kind::None with its default QDir, return localDb_; storeFile refuses
    // None itself.
    return localDb_;
}

QString PageSource::storeFile(DeviceTreeNodeType kind) const {
    const QString name = storeFileName(kind);
    // For example, NodeContacts on a local database folder "/x/db" gives "/x/db/contacts.db".
    return kind_ == Kind::None || name.isEmpty() ? QString() : folder().filePath(name);
}

QString PageSource::deviceName() const {
    if (android_)
        return android_->displayName();
    if (ios_)
        return ios_->deviceName;
    return QString();
}

QString PageSource::countryCode() const {
    if (android_)
        return android_->mmc;
    if (ios_)
        return ios_->mobileCountryCode;
    return QString();
}

QString PageSource::backupName() const { return LocalDbSelForm::proposedNameFor(deviceName()); }

bool PageSource::sameDevice(const PageSource& other) const {
    if (android_ && other.android_)
        return android_->uid == other.android_->uid;
    if (ios_ && other.ios_)
        return ios_->uniqueDeviceId == other.ios_->uniqueDeviceId;
    // Mixed kinds and local databases never count as the same device.
    return false;
}

QList<PageSource> PageSource::targets(Kind kind) const {
    QList<PageSource> list;
    if (!devices_)
        return list;
    // Asks devices_ afresh on each call and keeps connected devices of kind other than this one.
    for (const PageSource& device : devices_())
        if (device.kind_ == kind && device.connected() && !sameDevice(device))
            list.append(device);
    return list;
}

bool PageSource::anyDevice(Kind kind) const {
    if (!devices_)
        return false;
    const QList<PageSource> all = devices_();
    return std::any_of(all.cbegin(), all.cend(), [kind](const PageSource& d) { return d.kind_ == kind; });
}

std::optional<PageSource> PageSource::chooseTarget(QWidget* parent, Kind kind) const {
    QList<PageSource> list = targets(kind);
    QList<DataSourceSelForm::_SourceItem> items;
    // Non-const, so &target points into list and not to a copy; list must stay unchanged until
    // selectSource returns.
    for (PageSource& target : list)
        items.append({kind == Kind::IOS ? QStringLiteral(":res/icons/iphone.png") : QStringLiteral(":res/icons/android.png"),
                      target.deviceName(), &target});
    DataSourceSelForm form(parent);
    const auto* chosen = static_cast<const PageSource*>(form.selectSource(
        kind == Kind::IOS ? QCoreApplication::translate("QObject", "IDS_SEL_ONE_IOS_DEVICE")
                           : QCoreApplication::translate("QObject", "IDS_SEL_ONE_ANDROID_DEVICE"),
        items));
    if (!chosen)
        return std::nullopt;
    // Copied out before list, which owns *chosen, is destroyed.
    return *chosen;
}
