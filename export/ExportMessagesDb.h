#pragma once
// The one writer of messages into a message database of the system's own
// layout (local databases, Android caches, message-database exports, the
// conversion of old stores). For a folder F it writes
// F/file-relay/var/mobile/Library/SMS/sms.db and copies attachment files below
// F/file-relay at their device paths.
//
// Calling order: construct, begin(), write() per message, end(). Every row of
// a run lies in one transaction: a caller that stops early (cancel, error)
// calls close() or destroys the writer, and none of the run's rows stay (files
// already copied do, and a later run finds them). Writing a message that is
// already stored (same logic hash or guid) adds no message row, so a database
// can be written into repeatedly without duplicates.
//
// One worker thread at a time. Failures throw std::runtime_error (UTF-8).
#include "core/MsgMessage.h"
#include "export/AbsFormatExport.h"
#include "ios/messages/IOS6MessageDb.h"

#include <QDir>
#include <QHash>
#include <QPair>
#include <QSet>
#include <QString>

class ExportMessagesDb : public AbsFormatExport<_MsgMessage> {
public:
    // Builds the database object with the schema upgrade on; opens nothing.
    ExportMessagesDb(const QDir& folder, const QString& mobileCountryCode);
    ~ExportMessagesDb() override;

    // Opens (creating or upgrading) the database and begins the run's transaction.
    void begin() override;
    // Stores one message with its chat, handles, joins and attachments.
    // Skips, without error, a system item when the table has no item_type,
    // and a message without chat or with a placeholder chat (rowid at or
    // below -2047483647).
    void write(const _MsgMessage& message) override;
    // Commits the run (when one is open) and closes the connection. Unlike
    // the file writers it throws when the commit fails: the run's rows are
    // then gone, and that must not be reported as stored.
    void end() override;
    // Abandons the run: rolls its transaction back and closes.
    void close();

    IOS6MessageDb& database() { return db; }

private:
    qint64 chatRowid(const _MsgChat& chat);
    qint64 joinedHandle(qint64 chatRowid, const _MsgHandle& handle);
    void raiseChatLast(qint64 chatRowid, int date);
    // Copies the attachment's local file below the attachment root when it is
    // not there yet; returns the device path to store (changed only when
    // another file already holds the name).
    QString placeFile(const _MsgAttachment& attachment, bool newRow);
    void forgetRun();

    IOS6MessageDb db;
    // Rowids this run has already looked up or written: only this connection
    // writes inside the run's transaction, so they stay true until it ends.
    QHash<QString, qint64> chats_;
    QHash<QPair<QString, QString>, qint64> handles_;
    QSet<QPair<qint64, qint64>> chatHandles_;
    QHash<qint64, int> chatLast_;  // the newest date written per chat, stored at end()
};
