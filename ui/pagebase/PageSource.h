#pragma once
// What a data page shows and where it reads it: a connected Android phone or
// iOS device, a stored copy of one (its folder under "virtual_android" or
// "virtual_ios"), or a local database; the store file of each data kind; the
// name a backup of it proposes; the devices the page may send data to; and,
// for a device, the session of this run that its pages share. The
// application builds it from the device tree when it makes a page; the page
// holds it by value and never sees a tree node. GUI thread only.
#include "ui/pagebase/DeviceTreeNodeType.h"

#include <QDir>
#include <QList>
#include <QSharedPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

class AndroidDevice;
class DeviceRunSession;
class IOSDevice;
class QWidget;

class PageSource {
public:
    enum class Kind { None, Android, IOS, LocalDb };
    // Every device in the tree, in tree order, each as a source of its own
    // (without a device list). Called whenever targets are asked for, so it
    // sees the devices of that moment.
    using DeviceList = std::function<QList<PageSource>()>;

    // Shows nothing and offers no target.
    PageSource() = default;
    // A copy of the device's record, which the page and its workers use, and
    // the device's session.
    static PageSource forAndroid(const AndroidDevice& device, QSharedPointer<DeviceRunSession> session,
                                 DeviceList devices);
    static PageSource forIOS(const IOSDevice& device, QSharedPointer<DeviceRunSession> session, DeviceList devices);
    static PageSource forLocalDb(const QDir& folder, DeviceList devices);

    Kind kind() const { return kind_; }
    // Null unless the source is a device of that kind, stored or connected:
    // the source's copy of its record, shared by copies of the source.
    AndroidDevice* android() const { return android_.get(); }
    IOSDevice* ios() const { return ios_.get(); }
    // The device's session; null for a local database or no source.
    DeviceRunSession* session() const { return session_.data(); }
    // DeviceRunSession::loadOnce on the device's session; without one, load
    // runs every time.
    bool loadOnce(DeviceTreeNodeType kind, const std::function<bool()>& load) const;
    // A stored copy of a device, read from its folder as it stands.
    bool stored() const;
    // A device of kind read from the device itself, not a stored copy.
    bool live(Kind kind) const { return kind_ == kind && !stored(); }
    // A phone or iOS device that is connected now (a stored one is not).
    bool connected() const;

    // Where the kinds' files lie: the stored device's folder, the connected
    // device's cache folder (created when missing) or the local database's
    // folder; an empty path for no source.
    QDir folder() const;
    // The file of kind in folder(): "contacts.db", "calendars.db",
    // "calls.db", "notes.db", "bookmarks.db", "playlists.db", the message
    // database, and a stored device's "music.txt", "ringtones.txt", "photos",
    // "videos" and "file-sys". Empty for no source or a kind without one.
    QString storeFile(DeviceTreeNodeType kind) const;
    // The name of that file in any source's folder.
    static QString storeFileName(DeviceTreeNodeType kind);
    // The device's name as the tree shows it; empty for a local database.
    QString deviceName() const;
    // The device's mobile country code; empty for a local database.
    QString countryCode() const;
    // The local database name LocalDbSelForm proposes for a backup.
    QString backupName() const;

    // The devices of kind (Android or IOS) this page may send data to:
    // connected ones, in tree order, this source's own device left out.
    QList<PageSource> targets(Kind kind) const;
    bool hasTarget(Kind kind) const { return !targets(kind).isEmpty(); }
    // Whether the tree holds any device of kind, connected or stored.
    bool anyDevice(Kind kind) const;
    // Asks the user to pick one of targets(kind) ("IDS_SEL_ONE_IOS_DEVICE" or
    // "IDS_SEL_ONE_ANDROID_DEVICE"; the only one preselected); nothing when
    // the user cancelled.
    std::optional<PageSource> chooseTarget(QWidget* parent, Kind kind) const;

private:
    PageSource(Kind kind, DeviceList devices);
    bool sameDevice(const PageSource& other) const;

    Kind kind_ = Kind::None;
    std::shared_ptr<AndroidDevice> android_;
    std::shared_ptr<IOSDevice> ios_;
    QSharedPointer<DeviceRunSession> session_;
    QDir localDb_;
    DeviceList devices_;
};
