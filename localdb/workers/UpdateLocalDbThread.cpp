#include "UpdateLocalDbThread.h"

#include "core/FileUtils.h"
#include "core/MsgAttachment.h"
#include "core/MsgChat.h"
#include "core/MsgHandle.h"
#include "core/MsgIds.h"
#include "core/MsgMessage.h"
#include "export/ExportMessagesDb.h"
#include "localdb/CountryLibDb.h"
#include "platform/sqlite/Sqlite3DB.h"
#include "gui/ProgressForm.h"

#include <QFile>
#include <QFileInfo>

#include <stdexcept>

namespace {

const QChar kObjectReplacement(0xFFFC);

// "public." and the part of the mime type after its first slash, up to the next.
QString utiOf(const QString& mime) {
    const qsizetype slash = mime.indexOf(QLatin1Char('/'));
    if (slash < 0)
        return QStringLiteral("public.");
    const qsizetype next = mime.indexOf(QLatin1Char('/'), slash + 1);
    return QStringLiteral("public.") + mime.mid(slash + 1, next < 0 ? -1 : next - slash - 1);
}

void setGuid(_MsgMessage& message) { message.guid = guidFromBytes(message.logicHash().toUtf8()); }

}  // namespace

UpdateLocalDbThread::UpdateLocalDbThread(ProgressForm* progress_, QObject* parent)
    : QThread(parent), progress(progress_) {}

UpdateLocalDbThread::~UpdateLocalDbThread() = default;

QList<QDir> UpdateLocalDbThread::foldersToConvert() {
    QList<QDir> folders;
    const QDir root = localDatabasesDir();
    for (const QString& name : root.entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name)) {
        const QDir folder(root.absoluteFilePath(name));
        if (folder.exists(QStringLiteral("mms.db")))
            folders << folder;
    }
    return folders;
}

void UpdateLocalDbThread::run() {
    QStringList failures;
    for (const QDir& folder : foldersToConvert()) {
        try {
            reportProgress(progress, QStringLiteral("Updating local database %1...").arg(folder.dirName()), 0,
                           QString());
            convertMessageDb(folder, folder);
            // A store that keeps its name is converted again at every start:
            // an earlier "mms.db-bak" makes this one take a free name beside it.
            const QString old = folder.absoluteFilePath(QStringLiteral("mms.db"));
            QFile store(old);
            if (!store.rename(uniqueFilePath(folder.absoluteFilePath(QStringLiteral("mms.db-bak")))))
                throw std::runtime_error(QStringLiteral("Cannot rename %1: %2")
                                             .arg(QDir::toNativeSeparators(old), store.errorString())
                                             .toUtf8()
                                             .toStdString());
        } catch (const std::exception& e) {
            failures << QStringLiteral("%1: %2").arg(folder.dirName(), QString::fromUtf8(e.what()));
        }
    }
    if (!failures.isEmpty())
        reportError(progress, failures.join(QLatin1Char('\n')));
    else
        reportSuccess(progress, QStringLiteral("Successfully updated local database."));
}

void UpdateLocalDbThread::convertMessageDb(const QDir& source, const QDir& target) {
    const QString oldPath = source.absoluteFilePath(QStringLiteral("mms.db"));
    if (!QFileInfo::exists(oldPath))
        return;
    const QString attachmentsDir = source.absoluteFilePath(QStringLiteral("attachments"));

    Sqlite3DB old;
    old.openThrow(oldPath, Sqlite3DB::ReadOnly);
    Sqlite3Cursor rows = old.queryThrow(
        "select m.*, h.address,h.person from message as m inner join handle as h on m.handle_id=h.rowid");
    const qint64 total = rows.count();

    CountryLibDb countries{QString()};
    const CountryRow& country = countries.currentCountry();

    ExportMessagesDb writer(target, QString());
    writer.begin();
    qint64 i = 0;
    while (rows.moveNext()) {
        ++i;
        reportProgress(progress, QString(), int(double(i) * 100.0 / double(total)), QString());

        const QString address = country.toInternational(rows.getText(QStringLiteral("address")));
        _MsgHandle handle;
        handle.id = address;
        handle._ct_name = rows.getText(QStringLiteral("person"));
        handle.service = QStringLiteral("SMS");

        _MsgChat chat;
        chat.guid = QStringLiteral("SMS;-;") + address;
        chat.chat_identifier = address;
        chat.style = 45;
        chat.state = 3;
        chat.service_name = QStringLiteral("SMS");
        chat.account_login = QStringLiteral("E:");
        chat.participants.insert(address, &handle);

        const bool sent = rows.getInt(QStringLiteral("is_send")) != 0;
        const qint32 date = msgDateOfUnixSeconds(rows.getInt64(QStringLiteral("date")));
        _MsgMessage message;
        message.handle = &handle;
        message.chat = &chat;
        message.text = rows.getText(QStringLiteral("body"));
        message.subject = rows.getText(QStringLiteral("subject"));
        message.replace = 0;
        message.version = 10;
        message.type = 0;
        message.service = QStringLiteral("SMS");
        message.account = QStringLiteral("e:");
        message.error = 0;
        message.date = message.date_read = message.date_delivered = date;
        message.is_from_me = sent ? 1 : 0;
        message.is_finished = message.is_prepared = message.is_read = message.is_sent = 1;
        message.was_data_detected = 1;

        if (!message.plainText().isEmpty()) {
            _MsgMessage text = message;
            text.text = message.plainText();
            setGuid(text);
            writer.write(text);
        }

        Sqlite3Sql parts("select a.* from attachment as a  inner join message_attachment as ma "
                         "on ma.attachment_id=a.rowid and ma.message_id=?");
        parts.addInt64Param(rows.getInt64(QStringLiteral("rowid")));
        Sqlite3Cursor a = old.queryThrow(parts);
        while (a.moveNext()) {
            const QString mime = a.getText(QStringLiteral("mime_type"));
            const QString stored = a.getText(QStringLiteral("filename"));
            if (mime.isEmpty() || mime.startsWith(QLatin1String("application/"), Qt::CaseInsensitive))
                continue;  // layout (SMIL) and similar parts
            // The old store names files inside its "attachments" folder; a
            // name that leaves it is never read.
            const bool safe = isInsideFolder(attachmentsDir, stored);
            const QString path = QStringLiteral("attachments/") + stored;
            if (mime.compare(QLatin1String("text/plain"), Qt::CaseInsensitive) == 0) {
                if (!safe)
                    continue;
                QFile f(source.absoluteFilePath(path));
                if (!f.open(QIODevice::ReadOnly))
                    continue;
                QByteArray bytes = f.readAll();
                const qsizetype nul = bytes.indexOf('\0');
                if (nul >= 0)
                    bytes.truncate(nul);
                const QString body = QString::fromUtf8(bytes);
                if (body.trimmed().isEmpty())
                    continue;
                _MsgMessage part = message;
                part.text = body;
                part.attachments.clear();
                part.attributedBody.clear();
                setGuid(part);
                writer.write(part);
                continue;
            }
            const QString name = path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
            const QString g = guidFromBytes(path.toUtf8());
            _MsgAttachment attachment;
            attachment.guid = g;
            attachment.created_date = date;
            attachment.filename = QStringLiteral("~/Library/SMS/Attachments/%1/%2/%3/%4")
                                      .arg(g.mid(0, 2).toLower(), g.mid(2, 2).toLower(), g, name);
            attachment.localPath = safe ? source.absoluteFilePath(path) : QString();
            attachment.mime_type = mime;
            attachment.uti = utiOf(mime);
            attachment.transfer_state = 5;
            attachment.is_outgoing = sent ? 1 : 0;
            attachment.transfer_name = name;

            _MsgMessage part = message;
            part.text = QString(kObjectReplacement);
            part.attachments.clear();
            part.attachments.insert(g, &attachment);
            part.attributedBody = buildAttributedBody(g);
            setGuid(part);
            writer.write(part);
        }
    }
    writer.end();
    old.close();
}
