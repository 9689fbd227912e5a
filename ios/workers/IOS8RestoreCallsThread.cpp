#include "IOS8RestoreCallsThread.h"

#include "RestoreCallsThread.h"
#include "core/MsgMessage.h"
#include "ios/backup/BackupTransaction.h"
#include "ios/backup/backupfile.h"
#include "ios/db/IOS8CallsDbCore.h"
#include "ios/db/IOSCallHistoryDb.h"
#include "gui/ProgressForm.h"
#include "platform/sqlite/TransactionGuard.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <optional>
#include <stdexcept>

namespace {

struct CallMergeItem {
    double date = 0;  // seconds since 2001
    Sqlite3Row* row = nullptr;        // device row, not owned
    _CallRecord* call = nullptr;      // chosen call, not owned
    bool fromDevice = false;
    qint64 primaryKey = 0;            // 0: left out as a duplicate
};

// By date; on equal dates the device's call first. The sort is stable, so
// the result does not depend on anything else.
bool callMergeDateLessThan(const CallMergeItem& a, const CallMergeItem& b) {
    if (a.date != b.date)
        return a.date < b.date;
    return a.fromDevice && !b.fromDevice;
}

}  // namespace

IOS8RestoreCallsThread::IOS8RestoreCallsThread(const QList<_CallRecord>& calls, const QDir& backupFolder,
                                               ProgressForm* form, QObject* parent)
    : QThread(parent), calls_(calls), backupFolder_(backupFolder), form_(form) {}

IOS8RestoreCallsThread::~IOS8RestoreCallsThread() = default;

void IOS8RestoreCallsThread::run() {
    restoredCount = 0;
    if (calls_.isEmpty()) {
        reportError(form_, tr("IDS_NO_CALLS_TO_RESTORE"));
        return;
    }
    const QString name = QString::fromLatin1(IOSCallHistoryDb::kCallStoreFile);
    const QString storePath = backupFolder_.absoluteFilePath(name);
    const CallDbBackupPath where = callDbBackupPath(name);
    // The store's write-ahead log, when the backup holds one: its calls are
    // the device's newest and belong in the rebuild.
    const QString log =
        backupFolder_.absoluteFilePath(hashedFileName(where.domain, where.path + QStringLiteral("-wal")));
    std::optional<BackupTransaction> change;
    try {
        change.emplace(backupFolder_);
        if (!change->recoveryNote().isEmpty())
            reportTipsWait(form_, change->recoveryNote());
        // Both come from the backup folder: a link or a FIFO there is never read.
        backupfile::checkRegularIfPresent(storePath, backupfile::Place::Backup);
        backupfile::checkRegularIfPresent(log, backupfile::Place::Backup);
    } catch (const std::exception& e) {
        reportError(form_, e);
        return;
    } catch (int) {
        return;
    }
    QString rebuildPath;
    try {
        rebuildPath = change->stageCopy(name, storePath);
        // Removed with the staged copy on every way out.
        if (QFileInfo::exists(log) && !backupfile::copyFile(log, rebuildPath + QStringLiteral("-wal")))
            throw std::runtime_error("log");
    } catch (const std::exception&) {
        reportError(form_, QStringLiteral("copy database to %1 failed.").arg(storePath));
        return;
    }
    try {
        rebuild(rebuildPath);
        // Closing merged the log into the store; a log left over would be lost.
        if (QFileInfo::exists(rebuildPath + QStringLiteral("-wal")))
            throw std::runtime_error(
                QStringLiteral("can not overwrite %1.").arg(storePath).toUtf8().toStdString());
        MbdbIndex records = change->readManifest();
        change->addToIndex(records, where.domain, where.path);
        removeMbdbDatabaseCompanions(records, where.domain, where.path);
        change->stageManifest(records);
        change->commit();
    } catch (const std::exception& e) {
        restoredCount = 0;
        reportError(form_, e);
        return;
    } catch (int) {
        restoredCount = 0;
        return;
    }
    reportSuccess(form_, QString());
}

void IOS8RestoreCallsThread::rebuild(const QString& path) {
    IOS8CallsDbCore store;
    // The device's triggers run inside these statements: Cancel interrupts them.
    const ProgressForm::CancelHook interrupt(form_, [&store] { store.interrupt(); });
    try {
        store.open(path);
        TransactionGuard tx(store);
        QList<Sqlite3Row> rows = store.selectAll(QStringLiteral("ZCALLRECORD"));
        store.deleteAllCalls();

        QList<CallMergeItem> items;
        items.reserve(rows.size() + calls_.size());
        for (Sqlite3Row& row : rows)
            items.append({row.column(QStringLiteral("zdate")).toDouble(), &row, nullptr, true, 0});
        for (_CallRecord& call : calls_)
            items.append({double(call.date.toSecsSinceEpoch() - kMsgEpochOffset), nullptr, &call, false, 0});
        std::stable_sort(items.begin(), items.end(), callMergeDateLessThan);

        // The device's calls first, then the chosen ones: every call of the
        // device stays, and a chosen call whose unique id is there already is
        // left out wherever it sorts. Keys then run in merged order.
        QSet<QString> written;
        for (bool device : {true, false})
            for (CallMergeItem& item : items) {
                if (item.fromDevice != device)
                    continue;
                const QString id = device ? item.row->column(QStringLiteral("zunique_id")).toString()
                                          : IOS8CallsDbCore::uniqueIdOf(*item.call);
                if (device || id.isEmpty() || !written.contains(id)) {
                    written.insert(id);
                    item.primaryKey = 1;
                }
            }
        qint64 next = 0;
        for (CallMergeItem& item : items)
            if (item.primaryKey != 0)
                item.primaryKey = ++next;

        // Chosen calls first, then the device's rows: the merge's lookup of
        // each unique id then reads the table once instead of after every
        // device row. The keys, not the insert order, make the table's order.
        const qsizetype n = items.size();
        qsizetype done = 0;
        auto step = [&] {
            if (form_ && form_->cancelled())
                throw -1;
            reportProgress(form_, QString(), int(double(++done) / double(n) * 99), QString());
        };
        for (CallMergeItem& item : items) {
            if (item.fromDevice)
                continue;
            step();
            if (item.primaryKey == 0)
                continue;
            item.call->z_pk = item.primaryKey;
            if (store.mergeCalls(nullptr, item.call) == item.primaryKey)
                ++restoredCount;
        }
        for (CallMergeItem& item : items) {
            if (!item.fromDevice)
                continue;
            step();
            if (item.primaryKey == 0)
                continue;
            (*item.row)[item.row->keyOf(QStringLiteral("z_pk"))] = item.primaryKey;
            store.insertRow(*item.row, QStringLiteral("ZCALLRECORD"));
        }
        store.updateMaxPrimaryKey();
        tx.commit();
    } catch (...) {
        store.close();
        throw;
    }
    store.close();
}
