#pragma once
// The call history page of a phone, an iOS device or a local database: the
// call list with its count, deletion from a local database, backup into a
// local database, export to a file, and the transfers to an iPhone (through
// a device backup), into an iTunes backup and to an Android phone. Every
// action runs on the GUI thread and keeps the user out by its modal dialogs.
#include "core/CallRecord.h"
#include "gui/AbsTreeItemModel.h"
#include "ui/messages/ItemModelCall.h"
#include "ui/pagebase/AbsMainForm.h"

#include <QDir>
#include <QSharedPointer>

class AndroidDevice;
class BackupManifest;
class ICallHistoryDb;
class IOSDevice;
class LocalCallHistoryDb;
class MyTreeView;
class QLabel;

class CallHistoryMainForm : public AbsMainForm {
    Q_OBJECT
public:
    CallHistoryMainForm(AbsTreeItemModel::_ItemNode* source, AbsTreeItemModel::_ItemNode* devicesRoot,
                        QWidget* parent = nullptr);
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
    enum class Source { Android, IOS, LocalDb, Other };
    Source sourceKind() const;
    AndroidDevice* androidDevice() const;
    IOSDevice* iosDevice() const;
    QList<_CallRecord> calls(Rows rows) const;
    void loadCalls();
    void openLocal(const QDir& folder);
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

    AbsTreeItemModel::_ItemNode* source_;
    AbsTreeItemModel::_ItemNode* devicesRoot_;
    QSharedPointer<ICallHistoryDb> store_;
    // The same store when it is a local one (the only kind calls are deleted from).
    LocalCallHistoryDb* localStore_ = nullptr;
};
