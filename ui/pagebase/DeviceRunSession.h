#pragma once
// What this run has done with one device: when each data kind was last
// loaded from it into its cache folder, and the one full backup of an iOS
// device that its messages, call history and voicemail pages share (when it
// was made, when its manifest was read, and the manifest). The application
// keeps one per device node for as long as the node is in the tree, so a
// device that arrives again starts with a new, empty session; every page
// built for the device shares it. GUI thread only.
#include "ui/pagebase/DeviceTreeNodeType.h"

#include <QDateTime>
#include <QHash>
#include <QSharedPointer>
#include <QString>

#include <functional>

class BackupManifest;

class DeviceRunSession {
public:
    // When kind was last loaded in this run; null until a load succeeded.
    QDateTime lastLoad(DeviceTreeNodeType kind) const { return lastLoad_.value(kind); }
    void setLoaded(DeviceTreeNodeType kind) { lastLoad_.insert(kind, QDateTime::currentDateTime()); }
    // Every kind loads afresh at its next visit (the caches were cleared).
    void forgetLoads() { lastLoad_.clear(); }
    // Runs load unless kind was loaded in this run already, and counts kind
    // as loaded only when load returns true (a worker under its progress
    // dialog: the dialog returned 1 and was not cancelled), so a failed or
    // cancelled load runs again at the next visit. True when kind is loaded
    // now, earlier or by this call.
    bool loadOnce(DeviceTreeNodeType kind, const std::function<bool()>& load);

    QDateTime backupTime;  // the full device backup was made
    QString backupFolder;  // into this folder
    QDateTime manifestTime;  // its manifest was read into backupManifest
    QSharedPointer<BackupManifest> backupManifest;

private:
    QHash<int, QDateTime> lastLoad_;
};
