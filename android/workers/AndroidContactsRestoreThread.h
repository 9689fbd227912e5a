#pragma once
// What the jobs that write contacts into a phone share: the "restore://"
// contacts service and its batches of entity lines, each answered by the
// phone with "$batch:" and the ids it gave new rows ("sent=>phone").
//
// A mapping counts only when its left side is an id this batch sent: the
// phone can never rewrite a local row that the batch did not name. Others
// are logged and ignored.
#include "AndroidServiceThread.h"

#include "core/Contact.h"

#include <QHash>
#include <QList>

class AndroidContactsRestoreThread : public AndroidServiceThread {
    Q_OBJECT
public:
    ~AndroidContactsRestoreThread() override;

protected:
    AndroidContactsRestoreThread(const AndroidDevice* device, AbsLocalDb* db, ProgressForm* progress, QObject* parent);

    // A row named in a batch, and what the phone answered for it.
    struct Mapped {
        qint64 contactId = 0;  // local contact
        qint64 rowId = 0;      // local data row
        QString phoneId;
    };

    // "$batch:", flushed.
    void beginBatch();
    // "$ent:" with the entity's wire form under the contact keys (unflushed);
    // its id is remembered for the answer.
    void sendEntity(int kind, qint64 contactKey, qint64 secondContactKey, const pim::_Entity& entity,
                    qint64 localContactId);
    // Any other line of the batch (unflushed).
    void sendLine(const QString& command, const QString& payload);
    // "$end:", flushed; waits for the phone's "$batch:" and returns the
    // mappings of ids this batch sent, in the answer's order.
    QList<Mapped> endBatch();
    // The whole answer line of the last batch.
    const QString& lastAnswer() const { return lastAnswer_; }

private:
    QHash<QString, Mapped> sent_;
    QString lastAnswer_;
};
