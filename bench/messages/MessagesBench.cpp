// Storing and reading 100k messages, each beside the plain prepared statement
// (an INSERT, a SELECT) of the same rows in the same run, and exporting them.
//   the transfer into a device backup: 100k device and 100k chosen messages
//   merged, the work copy swapped into the backup with its hash and index,
//   beside storing the same 200k through ExportMessagesDb: goal at most 1.5x.
//   storing through ExportMessagesDb: goal within 3x of the plain insert;
//   reading into a _MsgStore: goal under 1 s (see items_per_second);
//   exporting to conversation pages (HTML) and to the text table: goal at
//   least 100k messages per second, beside the time of reading them; the
//   pages in wall time (items_per_second), their sync at the end included;
//   the pages also as the messages page writes them (the export thread
//   under its progress dialog, every report and the success box), with the
//   GUI thread's processor time (gui_cpu_ms).
// Each iteration's folder is removed outside the timing.
#include "core/MsgAttachment.h"
#include "core/MsgChat.h"
#include "core/MsgHandle.h"
#include "core/MsgIds.h"
#include "core/MsgMessage.h"
#include "core/MsgStore.h"
#include "core/MsgOrder.h"
#include "export/ExportFile.h"
#include "export/ExportMessagesDb.h"
#include "export/ExportMessagesHtml.h"
#include "export/ExportMessagesTxt.h"
#include "export/workers/ExportMessagesThread.h"
#include "ios/messages/IOS6MessageDb.h"
#include "ios/workers/IOS6RestoreMessagesThread.h"
#include "gui/MessageBoxes.h"
#include "gui/ProgressForm.h"
#include "gui/Prompts.h"
#include "tools/ios/BackupFixture.h"

#include "IterationFolder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <ctime>
#include <deque>
#include <memory>

namespace {

constexpr int kMessages = 100000;

// 100k messages: 500 one-to-one SMS chats, one iMessage group chat with
// every 50th message, an attachment row on every 20th.
struct Corpus {
    std::deque<_MsgHandle> handles;
    std::deque<_MsgChat> chats;
    std::deque<_MsgMessage> messages;
    std::deque<_MsgAttachment> attachments;

    // prefix tells the handles of two corpora apart.
    explicit Corpus(const QString& prefix = QStringLiteral("+4477")) {
        for (int i = 0; i < 500; ++i) {
            _MsgHandle& h = handles.emplace_back();
            h.id = prefix + QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0'));
            _MsgChat& c = chats.emplace_back();
            c.guid = QStringLiteral("SMS;-;") + h.id;
            c.chat_identifier = h.id;
            c.participants.insert(h.id, &h);
        }
        _MsgChat& group = chats.emplace_back();
        group.guid = QStringLiteral("iMessage;+;chat") + prefix;
        group.service_name = QStringLiteral("iMessage");
        for (int i = 0; i < 3; ++i)
            group.participants.insert(handles[i].id, &handles[i]);
        for (int i = 0; i < kMessages; ++i) {
            _MsgMessage& m = messages.emplace_back();
            const bool inGroup = i % 50 == 0;
            m.chat = inGroup ? &group : &chats[i % 500];
            m.handle = &handles[inGroup ? i % 3 : i % 500];
            m.guid = newGuid();
            m.sourceRowid = i + 1;
            m.text = QStringLiteral("Message number %1 with a little text to carry").arg(i);
            m.date = m.date_read = m.date_delivered = 400000000 + i;
            m.is_from_me = i % 2;
            m.service = m.chat->service_name;
            m.is_finished = m.is_read = m.is_sent = 1;
            if (i % 20 == 0) {
                _MsgAttachment& a = attachments.emplace_back();
                a.rowid = qint64(attachments.size());
                a.guid = newGuid();
                a.filename = QStringLiteral("~/Library/SMS/Attachments/%1/IMG_%2.JPG").arg(i % 256).arg(i);
                a.mime_type = QStringLiteral("image/jpeg");
                a.uti = QStringLiteral("public.jpeg");
                m.attachments.insert(QString::number(a.rowid), &a);
                m.text += QChar(0xFFFC);
            }
        }
    }
};

Corpus& corpus() {
    static Corpus c;
    return c;
}

// Other people's messages of the same dates: the messages chosen for a transfer.
Corpus& chosenCorpus() {
    static Corpus c(QStringLiteral("+4478"));
    return c;
}

void writeAll(const QDir& folder, bool withChosen = false) {
    ExportMessagesDb writer(folder, QString());
    writer.begin();
    for (const _MsgMessage& m : corpus().messages)
        writer.write(m);
    if (withChosen)
        for (const _MsgMessage& m : chosenCorpus().messages)
            writer.write(m);
    writer.end();
}

// The baseline: the same message rows through one prepared INSERT in one
// transaction, into a database of the same schema.
void plainInsert(const QDir& folder) {
    IOS6MessageDb db(folder, QString(), true);
    db.open();
    sqlite3* h = db.handle();
    sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h,
                       "insert into message (guid, text, replace, handle_id, version, type, service, account, "
                       "account_guid, error, date, date_read, date_delivered, is_delivered, is_finished, is_emote, "
                       "is_from_me, is_empty, is_delayed, is_auto_reply, is_prepared, is_read, is_system_message, "
                       "is_sent, has_dd_results, is_service_message, is_forward, was_downgraded, is_archive, "
                       "cache_has_attachments, cache_roomnames, was_data_detected, was_deduplicated, "
                       "is_audio_message, is_played, date_played, item_type, group_action_type, share_status, "
                       "share_direction, is_expirable, expire_state, message_action_type, logic_hash) "
                       "values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                       -1, &st, nullptr);
    qint64 handleRow = 1;
    for (const _MsgMessage& m : corpus().messages) {
        const QByteArray guid = m.guid.toUtf8();
        const QByteArray text = m.text.toUtf8();
        const QByteArray service = m.service.toUtf8();
        int k = 1;
        sqlite3_bind_text(st, k++, guid.constData(), int(guid.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, k++, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(st, k++, m.replace);
        sqlite3_bind_int64(st, k++, handleRow);
        sqlite3_bind_int(st, k++, m.version);
        sqlite3_bind_int(st, k++, m.type);
        sqlite3_bind_text(st, k++, service.constData(), int(service.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, k++, "", 0, SQLITE_STATIC);
        sqlite3_bind_text(st, k++, "", 0, SQLITE_STATIC);
        for (int v : {m.error, m.date, m.date_read, m.date_delivered, m.is_delivered, m.is_finished, m.is_emote,
                      m.is_from_me, m.is_empty, m.is_delayed, m.is_auto_reply, m.is_prepared, m.is_read,
                      m.is_system_message, m.is_sent, m.has_dd_results, m.is_service_message, m.is_forward,
                      m.was_downgraded, m.is_archive, m.cache_has_attachments})
            sqlite3_bind_int(st, k++, v);
        sqlite3_bind_text(st, k++, "", 0, SQLITE_STATIC);
        for (int v : {m.was_data_detected, m.was_deduplicated, m.is_audio_message, m.is_played, m.date_played,
                      m.item_type, m.group_action_type, m.share_status, m.share_direction, m.is_expirable,
                      m.expire_state, m.message_action_type})
            sqlite3_bind_int(st, k++, v);
        const QByteArray hash = m.logicHash().toLatin1();
        sqlite3_bind_text(st, k++, hash.constData(), int(hash.size()), SQLITE_TRANSIENT);
        sqlite3_step(st);
        sqlite3_reset(st);
    }
    sqlite3_finalize(st);
    sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
}

void BM_PlainInsert(benchmark::State& state) {
    corpus();
    IterationFolder folders(state);
    for (auto _ : state)
        plainInsert(folders.next());
    state.SetItemsProcessed(state.iterations() * kMessages);
}

void BM_ExportMessagesDb(benchmark::State& state) {
    corpus();
    IterationFolder folders(state);
    for (auto _ : state)
        writeAll(folders.next());
    state.SetItemsProcessed(state.iterations() * kMessages);
}

void BM_ReadIntoStore(benchmark::State& state) {
    QTemporaryDir dir;
    writeAll(QDir(dir.path()));
    qint64 read = 0;
    for (auto _ : state) {
        IOS6MessageDb db(QDir(dir.path()), QString(), false);
        QSharedPointer<_MsgStore> store;
        resetMsgStore(store);
        db.messages(store, 0);
        read = store->messages.size();
    }
    if (read != kMessages)
        state.SkipWithError("not every message was read back");
    state.SetItemsProcessed(state.iterations() * kMessages);
}

// The baseline of reading: the joined message rows through one prepared
// SELECT, every column fetched, texts decoded.
void BM_PlainSelect(benchmark::State& state) {
    QTemporaryDir dir;
    writeAll(QDir(dir.path()));
    qint64 rows = 0;
    for (auto _ : state) {
        IOS6MessageDb db(QDir(dir.path()), QString(), false);
        db.open();
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db.handle(),
                           "select j.chat_id, m.* from chat_message_join as j inner join message as m "
                           "on j.message_id = m.rowid and m.item_type <> 4",
                           -1, &st, nullptr);
        rows = 0;
        const int n = sqlite3_column_count(st);
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < n; ++c) {
                if (sqlite3_column_type(st, c) == SQLITE_TEXT) {
                    const QString t = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                                        sqlite3_column_bytes(st, c));
                    benchmark::DoNotOptimize(t);
                } else {
                    benchmark::DoNotOptimize(sqlite3_column_int64(st, c));
                }
            }
            ++rows;
        }
        sqlite3_finalize(st);
    }
    if (rows != kMessages)
        state.SkipWithError("not every row was read");
    state.SetItemsProcessed(state.iterations() * kMessages);
}

QList<_MsgMessage*> corpusList() {
    QList<_MsgMessage*> list;
    for (_MsgMessage& m : corpus().messages)
        list << &m;
    return list;
}

// One page per conversation, as the export thread writes them: under
// temporary names, made durable and put in place together at the end.
void BM_ExportHtml(benchmark::State& state) {
    IterationFolder folders(state);
    for (auto _ : state) {
        const QDir dir = folders.next();
        QList<_MsgMessage*> list = corpusList();
        sortByConversation(list);
        ExportFileBatch pages;
        std::unique_ptr<ExportMessagesHtml> page;
        const _MsgChat* current = nullptr;
        for (const _MsgMessage* m : std::as_const(list)) {
            if (!page || m->chat != current) {
                if (page)
                    page->end();
                current = m->chat;
                const QString name = QFileInfo(pages.claim(dir.filePath(conversationFileName(*m, ".html")))).fileName();
                page = std::make_unique<ExportMessagesHtml>(dir, name, &pages);
                page->begin();
            }
            page->write(*m);
        }
        page->end();
        pages.commit();
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
}

qint64 threadCpuNs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1000000000 + t.tv_nsec;
}

// The same pages as the messages page writes them: the export thread under
// its progress dialog, as long as the user waits for the dialog to close.
void BM_ExportHtmlUnderDialog(benchmark::State& state) {
    IterationFolder folders(state);
    qint64 guiNs = 0;
    for (auto _ : state) {
        const QDir dir = folders.next();
        const qint64 start = threadCpuNs();
        ProgressForm form(QStringLiteral("Exporting messages..."));
        ExportMessagesThread thread(corpusList(), dir.filePath(QStringLiteral("mms-html")), MessageExportHtml, &form);
        const bool done = runUnderDialog(form, thread);
        guiNs += threadCpuNs() - start;
        if (!done) {
            state.SkipWithError("the export did not succeed");
            break;
        }
    }
    state.counters["gui_cpu_ms"] = benchmark::Counter(double(guiNs) / 1e6, benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * kMessages);
}

void BM_ExportText(benchmark::State& state) {
    IterationFolder folders(state);
    for (auto _ : state) {
        const QDir dir = folders.next();
        QList<_MsgMessage*> list = corpusList();
        sortMessages(list);
        ExportMessagesTxt text(dir.filePath(QStringLiteral("messages.txt")));
        text.begin();
        for (const _MsgMessage* m : std::as_const(list))
            text.write(*m);
        text.end();
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
}

// The baseline of the transfer: the device's and the chosen messages stored
// through the system's writer.
void BM_StoreBothThroughExportMessagesDb(benchmark::State& state) {
    corpus();
    chosenCorpus();
    IterationFolder folders(state);
    for (auto _ : state)
        writeAll(folders.next(), true);
    state.SetItemsProcessed(state.iterations() * 2 * kMessages);
}

// The whole transfer into a backup holding the device's 100k messages: work
// copy, merge of 200k, copy into the backup, SHA-1, index rewritten.
void BM_RestoreIntoBackup(benchmark::State& state) {
    QTemporaryDir cache, pristine;
    writeAll(QDir(cache.path()));
    const QString smsDb = QDir(cache.path()).filePath(QStringLiteral("file-relay/var/mobile/Library/SMS/sms.db"));
    QFile db(smsDb);
    db.open(QIODevice::ReadOnly);
    BackupFixture fx;
    fx.addFolder(QStringLiteral("HomeDomain"), QStringLiteral("Library/SMS"));
    fx.addFile(QStringLiteral("HomeDomain"), QStringLiteral("Library/SMS/sms.db"), db.readAll());
    db.close();
    fx.write(pristine.path());
    QList<_MsgMessage*> chosen;
    for (_MsgMessage& m : chosenCorpus().messages)
        chosen << &m;
    qint32 restored = 0;
    IterationFolder folders(state);
    for (auto _ : state) {
        const QDir backup = folders.next();
        state.PauseTiming();
        for (const QString& name : QDir(pristine.path()).entryList(QDir::Files))
            QFile::copy(QDir(pristine.path()).filePath(name), backup.filePath(name));
        IOS6MessageDb cached(QDir(cache.path()), QString(), false);
        state.ResumeTiming();
        IOS6RestoreMessagesThread thread(QString(), &chosen, &cached, backup, nullptr);
        thread.start();
        thread.wait();
        restored = thread.restoredCount;
    }
    if (restored != kMessages)
        state.SkipWithError("the transfer did not take every message");
    state.SetItemsProcessed(state.iterations() * 2 * kMessages);
}

BENCHMARK(BM_PlainInsert)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExportMessagesDb)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PlainSelect)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ReadIntoStore)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ExportHtml)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ExportHtmlUnderDialog)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_ExportText)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_StoreBothThroughExportMessagesDb)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_RestoreIntoBackup)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    // The country library is copied into the data root: keep it out of the user's.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The export's success box is answered Ok.
    setMessageBoxHandler([](QMessageBox::Icon, const QString&, QMessageBox::StandardButtons) {
        return int(QMessageBox::Ok);
    });
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
