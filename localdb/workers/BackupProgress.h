#pragma once
// The loop shared by the threads that store or delete records under a
// progress dialog (the backups into a local database, the deletion of
// messages): one transaction, one progress report before each record, the
// cancelled flag tested between records. Runs on the worker's thread.
#include "gui/ProgressForm.h"

#include <QString>

#include <exception>

namespace backupprogress {

// The integer part of done / total x 100 (3 records: 33, 66, 100). A total of
// 0 (nothing to store, or only empty bookmark folders) counts as complete.
inline int percent(qint64 done, qint64 total) {
    if (total <= 0)
        return 100;
    return int(double(done) / double(total) * 100.0);
}

// Stores every item with store(item) inside one transaction of db and commits.
// weight(item) is what the item adds to the count (1, or a bookmark folder's
// bookmarks); detail is the counter text with %1 done and %2 total. Returns
// the number done, or -1 when the run was cancelled (rolled back, nothing
// reported) or failed (rolled back, the error reported through form).
// finish() runs after the last item, inside the transaction, before the commit.
template <class Db, class List, class Weight, class Store, class Finish>
qint64 storeAll(Db& db, ProgressForm* form, const List& items, const QString& status, const QString& detail,
                Weight weight, Store store, Finish finish) {
    qint64 total = 0;
    for (const auto& item : items)
        total += weight(item);
    qint64 done = 0;
    bool begun = false;
    const auto rollback = [&] {
        if (!begun)
            return;
        try {
            db.endTransaction(false);
        } catch (const std::exception&) {
            // The connection already dropped the transaction.
        }
    };
    try {
        db.beginTransaction();
        begun = true;
        for (const auto& item : items) {
            if (form->cancelled())
                throw -1;
            done += weight(item);
            reportProgress(form, status, percent(done, total), detail.arg(done).arg(total));
            store(item);
        }
        finish();
        begun = false;  // a failed commit has rolled back already
        db.endTransaction(true);
        return done;
    } catch (int) {
        rollback();
        return -1;
    } catch (const std::exception& e) {
        rollback();
        reportError(form, QString::fromUtf8(e.what()));
        return -1;
    }
}

template <class Db, class List, class Weight, class Store>
qint64 storeAll(Db& db, ProgressForm* form, const List& items, const QString& status, const QString& detail,
                Weight weight, Store store) {
    return storeAll(db, form, items, status, detail, weight, store, [] {});
}

}  // namespace backupprogress
