// Deleting 10k of 100k messages, each of the 10k with an attachment file,
// through the messages page (selection, question, worker, store and views)
// beside DeleteMMSThread alone on the same fixture in the same run, and
// beside a plain delete of the same rows and files with the schema's triggers
// dropped beforehand. Goals: the page at most 1.2x the thread alone, the
// thread at most 3x the plain delete. Each iteration works on a fresh copy of
// the fixture folder, made and removed outside the timing, with its page or
// store also built and freed outside it.
#include "core/MsgAttachment.h"
#include "core/MsgChat.h"
#include "core/MsgHandle.h"
#include "core/MsgIds.h"
#include "core/MsgMessage.h"
#include "core/MsgStore.h"
#include "export/ExportMessagesDb.h"
#include "ios/messages/IOS6MessageDb.h"
#include "localdb/workers/DeleteMMSThread.h"
#include "platform/sqlite/Sqlite3DB.h"
#include "shell/ItemModelMain.h"
#include "shell/PageSources.h"
#include "gui/MessageBoxes.h"
#include "gui/MyTreeView.h"
#include "gui/ProgressForm.h"
#include "ui/pagebase/RunWorker.h"
#include "ui/messages/BubbleSurface.h"
#include "ui/messages/SMSMainForm.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QItemSelectionModel>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <deque>
#include <memory>
#include <optional>

namespace {

constexpr int kMessages = 100000;
constexpr int kConversations = 1000;
constexpr int kDeleted = 10000;  // the first conversation, each with a file

// The bucket folder is i modulo 100 and the file name carries i itself, so every name is unique: i
// = 1234 gives "~/Library/SMS/Attachments/34/f1234.jpg". The same name is used for the attachment
// row and for the file on disk, so each row points at its own file.
QString attachmentName(int i) { return QStringLiteral("~/Library/SMS/Attachments/%1/f%2.jpg").arg(i % 100).arg(i); }

// The fixture folder, written once.
QString fixture() {
    // Static, so the fixture is built on the first call and kept until the program exits. Every
    // benchmark works on copies of it, so this folder is never changed.
    static QTemporaryDir dir;
    static bool written = false;
    if (!written) {
        // Deques are used because emplace_back on a deque keeps references to earlier elements
        // valid. Messages hold pointers into chats and handles, and chats hold pointers into
        // handles.
        std::deque<_MsgHandle> handles;
        std::deque<_MsgChat> chats;
        std::deque<_MsgAttachment> attachments;
        ExportMessagesDb writer(QDir(dir.path()), QString());
        writer.begin();
        for (int i = 0; i < kConversations; ++i) {
            _MsgHandle& h = handles.emplace_back();
            h.id = QStringLiteral("+4477%1").arg(i, 8, 10, QLatin1Char('0'));
            _MsgChat& c = chats.emplace_back();
            c.guid = QStringLiteral("SMS;-;") + h.id;
            c.chat_identifier = h.id;
            c.participants.insert(h.id, &h);
        }
        for (int i = 0; i < kMessages; ++i) {
            // Messages 0 to 9999 go to conversation 0. The rest are spread over conversations 1 to
            // 999: i = 10000 gives 1 + 10000 % 999 = 11.
            const int chat = i < kDeleted ? 0 : 1 + i % (kConversations - 1);
            _MsgMessage m;
            m.chat = &chats[chat];
            m.handle = &handles[chat];
            m.guid = newGuid();
            m.text = QStringLiteral("Message number %1").arg(i);
            // Dates grow by 7 per message, so all of conversation 0 predates every other
            // conversation. That is what makes it the last row in PageRun.
            m.date = 400000000 + i * 7;
            m.service = m.chat->service_name;
            if (i < kDeleted) {
                _MsgAttachment& a = attachments.emplace_back();
                a.guid = newGuid();
                a.filename = attachmentName(i);
                a.mime_type = QStringLiteral("image/jpeg");
                m.attachments.insert(a.guid, &a);
            }
            // The attachment pointers stay valid until writing ends because the attachments deque
            // outlives the writer's use.
            writer.write(m);
        }
        writer.end();
        // filesLeft counts only under file-relay/var/mobile/Library/SMS/Attachments. The zero
        // checks therefore see these files only if attachmentLocalPath places them there.
        const QDir root(QDir(dir.path()).filePath(QStringLiteral("file-relay")));
        for (int i = 0; i < kDeleted; ++i) {
            const QString path = IOS6MessageDb::attachmentLocalPath(root, attachmentName(i));
            // Parent folders are created first because names are spread over 100 bucket folders.
            QDir().mkpath(QFileInfo(path).path());
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            // Each file is 2048 bytes, so about 20 MB is copied with every fresh fixture.
            f.write(QByteArray(2048, 'j'));
        }
        // The flag is set only after the database and all files exist.
        written = true;
    }
    return dir.path();
}

// Only files are visited, hidden ones included, recursing into subfolders. Folders are made per
// file, so empty folders are not copied. Copy results are not checked.
void copyFolder(const QString& from, const QString& to) {
    QDirIterator it(from, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = QDir(to).filePath(QDir(from).relativeFilePath(source));
        QDir().mkpath(QFileInfo(target).path());
        QFile::copy(source, target);
    }
}

int filesLeft(const QString& folder) {
    int n = 0;
    QDirIterator it(QDir(folder).filePath(QStringLiteral("file-relay/var/mobile/Library/SMS/Attachments")),
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        it.next();
        ++n;
    }
    return n;
}

// Each id the query returns.
QList<qint64> ids(Sqlite3DB& db, const char* sql) {
    QList<qint64> out;
    // Reads column 0 of each row as a 64-bit id, in the order the query returns them.
    Sqlite3Cursor c = db.queryThrow(sql);
    while (c.moveNext())
        out << c.getInt64(0);
    return out;
}

// Both overrides do nothing, so the page runs without displaying anything.
class NullSurface : public BubbleSurface {
public:
    void setPage(const QString&, const QUrl&) override {}
    void scrollToAnchor(const QString&) override {}
};

// A fresh copy of the fixture with its store read, the 10k in list.
struct ThreadRun {
    // The member order matters: work is built before folder, which takes work's path.
    QTemporaryDir work;
    QDir folder{work.path()};
    QSharedPointer<_MsgStore> store;
    QList<_MsgMessage*> list;
    ThreadRun() {
        copyFolder(fixture(), work.path());
        resetMsgStore(store);
        IOS6MessageDb(folder, QString(), false).messages(store, 0);
        // Only the 10k messages of conversation 0 carry attachments, so the list holds exactly
        // those.
        for (_MsgMessage* m : allMessages(store))
            if (!m->attachments.isEmpty())
                list << m;
    }
};

void BM_DeleteThreadAlone(benchmark::State& state) {
    // Keeping the run in an optional lets the previous copy be destroyed and the next one built
    // while timing is paused.
    std::optional<ThreadRun> run;
    for (auto _ : state) {
        state.PauseTiming();
        run.reset();
        run.emplace();
        state.ResumeTiming();
        // The form and thread are constructed inside the timed part, as the page would build them.
        ProgressForm form{QString()};
        DeleteMMSThread thread(&run->folder, &run->list, &form);
        const bool done = runWorker(form, thread);
        state.PauseTiming();
        // The list keeps its 10k pointers after the run. The check is the worker's success, the
        // list size, and no attachment file left on disk.
        if (!done || run->list.size() != kDeleted || filesLeft(run->work.path()) != 0) {
            state.SkipWithError("the thread did not delete the 10k messages and their files");
            break;
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kDeleted);
}

// A fresh copy of the fixture shown by the messages page, the 10k selected.
struct PageRun {
    // Members are destroyed in reverse order: the page goes first, then sources and the tree, and
    // the folder is removed last.
    QTemporaryDir work;
    ItemModelMain tree;
    PageSources sources{&tree};
    std::unique_ptr<SMSMainForm> page;
    PageRun() {
        copyFolder(fixture(), work.path());
        auto* node = tree.addLocalDbNode(QDir(work.path()), {});
        // The surface is parented to the page, so destroying the page also frees it.
        auto* surface = new NullSurface;
        page = std::make_unique<SMSMainForm>(sources.of(node), nullptr, surface);
        surface->setParent(page.get());
        // The 10k conversation is the oldest: the last row.
        page->listHandle->setCurrentIndex(page->handleModel.index(page->handleModel.rowCount() - 1, 0));
        // This selects every row of the current conversation. The size check below confirms it is
        // the 10k.
        page->treeViewSMS->selectAll();
    }
};

void BM_DeleteThroughPage(benchmark::State& state) {
    std::optional<PageRun> run;
    for (auto _ : state) {
        state.PauseTiming();
        run.reset();
        run.emplace();
        SMSMainForm& page = *run->page;
        if (page.selectedMessages().size() != kDeleted) {
            state.SkipWithError("the 10k messages were not selected");
            break;
        }
        state.ResumeTiming();
        // The message list's menu entry, as a user deletes a selection.
        const bool ran = page.runAction("miDelMMS");
        // Events posted during the delete are handled before timing pauses, so their cost is
        // counted.
        QCoreApplication::processEvents();
        state.PauseTiming();
        // The page's store must drop from 100000 to 90000 messages.
        if (!ran || page.messageStore()->messages.size() != kMessages - kDeleted ||
            filesLeft(run->work.path()) != 0) {
            state.SkipWithError("the page did not delete the 10k messages and their files");
            break;
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kDeleted);
}

void BM_PlainDeleteWithoutTriggers(benchmark::State& state) {
    std::optional<QTemporaryDir> folder;
    for (auto _ : state) {
        state.PauseTiming();
        folder.reset();
        const QTemporaryDir& work = folder.emplace();
        copyFolder(fixture(), work.path());
        const QDir root(QDir(work.path()).filePath(QStringLiteral("file-relay")));
        Sqlite3DB db;
        db.openThrow(root.filePath(QStringLiteral("var/mobile/Library/SMS/sms.db")), Sqlite3DB::ReadWrite);
        QStringList triggers;
        // All trigger names are gathered before any DROP is run. The name is quoted as an
        // identifier.
        Sqlite3Cursor t = db.queryThrow("select name from sqlite_master where type='trigger'");
        while (t.moveNext())
            triggers << t.getText(0);
        for (const QString& name : std::as_const(triggers))
            db.executeThrow(QStringLiteral("DROP TRIGGER \"%1\"").arg(name));
        // The join table holds one row per attachment, and in this fixture each of the 10k
        // messages has exactly one.
        const QList<qint64> messages = ids(db, "select message_id from message_attachment_join");
        const QList<qint64> attachments = ids(db, "select attachment_id from message_attachment_join");
        // GROUP BY gives each chat once; with this fixture that is only conversation 0.
        const QList<qint64> chats = ids(db, "select chat_id from chat_message_join where message_id in"
                                            " (select message_id from message_attachment_join) group by chat_id");
        QStringList files;
        // Every attachment row belongs to one of the deleted messages, so this lists all 10k
        // files.
        Sqlite3Cursor f = db.queryThrow("select filename from attachment");
        while (f.moveNext())
            files << IOS6MessageDb::attachmentLocalPath(root, f.getText(0));
        state.ResumeTiming();
        // One transaction wraps the 30k message statements and the rest, so each statement avoids
        // a commit of its own.
        db.beginTran();
        for (qint64 id : messages) {
            db.executeThrow(Sqlite3Sql("DELETE FROM message WHERE rowid=?").addInt64Param(id));
            db.executeThrow(Sqlite3Sql("DELETE FROM chat_message_join WHERE message_id=?").addInt64Param(id));
            db.executeThrow(Sqlite3Sql("DELETE FROM message_attachment_join WHERE message_id=?").addInt64Param(id));
        }
        for (qint64 id : attachments)
            db.executeThrow(Sqlite3Sql("DELETE FROM attachment WHERE rowid=?").addInt64Param(id));
        for (qint64 id : chats) {
            db.executeThrow(Sqlite3Sql("DELETE FROM chat WHERE rowid=?").addInt64Param(id));
            db.executeThrow(Sqlite3Sql("DELETE FROM chat_handle_join WHERE chat_id=?").addInt64Param(id));
        }
        db.commitTran();
        // Files are removed only after the rows are committed, still inside the timed part.
        for (const QString& file : std::as_const(files))
            QFile::remove(file);
        state.PauseTiming();
        if (messages.size() != kDeleted || filesLeft(work.path()) != 0) {
            state.SkipWithError("the plain delete did not delete the 10k messages and their files");
            break;
        }
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kDeleted);
}

}  // namespace

// Each benchmark runs a fixed 3 iterations, reported in milliseconds, in this order.
BENCHMARK(BM_PlainDeleteWithoutTriggers)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DeleteThreadAlone)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_DeleteThroughPage)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char** argv) {
    // Data and cache paths point into a scratch folder that is removed when main returns.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
    qputenv("XDG_CACHE_HOME", home.filePath("cache").toUtf8());
    // The offscreen platform lets QApplication and the widgets run without a display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The question is answered Yes, the worker's own box Ok.
    setMessageBoxHandler([](QMessageBox::Icon, const QString&, QMessageBox::StandardButtons buttons) {
        // A box offering Yes gets Yes. Any other box gets Ok, even when Ok is not among its
        // buttons.
        return int(buttons.testFlag(QMessageBox::Yes) ? QMessageBox::Yes : QMessageBox::Ok);
    });
    // Initialize reads the benchmark flags from the command line before the runs start.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
