#pragma once
// Mirrors the device's notes ("com.apple.Notes", record ids "Note/<digits>"
// in any letter case) into its cache "notes.db"; notes with the same title
// and content are one row, the later record's.
#include "IOSSyncLoadThread.h"

class LocalNotesDb;

class IOSLoadNotesThread : public IOSSyncLoadThread {
    Q_OBJECT
public:
    IOSLoadNotesThread(IOSDevice* device, LocalNotesDb* database, ProgressForm* form, QObject* parent = nullptr);

protected:
    QString status() const override;
    void store(const QList<CFType>& batches) override;

private:
    LocalNotesDb* notes;
};
