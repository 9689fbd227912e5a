#pragma once
// The call history page of a phone, an iOS device or a local database: the
// call list with its count, deletion from a local database, backup into a
// local database, export to a file, and the transfers to an iPhone (through
// a device backup), into an iTunes backup and to an Android phone. Every
// action runs on the GUI thread and keeps the user out by its modal dialogs.
#include "core/CallRecord.h"
#include "ui/messages/ItemModelCall.h"
#include "ui/pagebase/AbsMainForm.h"
#include "ui/pagebase/PageSource.h"

#include <QDir>
#include <QSharedPointer>

class BackupManifest;
class ICallHistoryDb;
class LocalCallHistoryDb;
class MyTreeView;
class QLabel;

class CallHistoryMainForm : public AbsMainForm {
    Q_OBJECT
public:
    explicit CallHistoryMainForm(const PageSource& source, QWidget* parent = nullptr);
    ~CallHistoryMainForm() override;

    QList<_CallRecord> selectedCalls() const;
    void refreshCalls();
    ICallHistoryDb* store() const { return store_.data(); }

    // The folder into which calls and address book are copied out of a
    // backup before a merge: "<data root>/backup_extract/<backup id>", only
    // the user's (0700). Created when missing.
    static QDir extractionFolder(const QString& backupId);
    // "call_histories-yyyyMMddhhmmss" in the home folder.
    static QString defaultExportPath();
    // The export file name for the filter chosen: ".txt" or ".csv" added
    // when the name has no suffix; empty when the filter is none of the two.
    static QString exportFileName(const QString& path, int filterIndex);

    ItemModelCall model;
    MyTreeView* listCalls = nullptr;
    QLabel* lbCount = nullptr;

public slots:
    void contextMenu();

protected:
    QList<PageCommand> commands() override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QList<_CallRecord> calls(Rows rows) const;
    void loadCalls();
    void loadAndroid();
    void loadIOS();
    void backupCalls(QList<_CallRecord>* list);
    void exportCalls(const QList<_CallRecord>& list);
    void transferToIOS(const QList<_CallRecord>& list);
    void exportToItunesBackup(const QList<_CallRecord>& list);
    void transferToAndroid(const QList<_CallRecord>& list);
    // Copies the call and address-book databases out of the loaded backup
    // and merges list into the backup's call store; the calls added, or -1
    // when a step failed or was cancelled.
    int mergeIntoBackup(BackupManifest& manifest, const QList<_CallRecord>& list);
    void deleteCalls(const QList<_CallRecord>& list);
    void deleteAllCalls();

    PageSource source_;
    QSharedPointer<ICallHistoryDb> store_;
    // The same store when it is a local one (the only kind calls are deleted from).
    LocalCallHistoryDb* localStore_ = nullptr;
};
