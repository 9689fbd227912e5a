// The messages page on 100k messages in 2k conversations, beside reading the
// same database into a store in the same run, and the conversation view's
// page of 50 twelve-megapixel pictures beside making their thumbnails.
//   opening the page and switching to a 20k-message conversation: goal at
//   most 1.5x of AbsMessageDb::messages into a store;
//   rendering a page of 50 pictures (thumbnails made on the way) beside
//   attachmentThumbnail of the same files: goal at most 1.2x (measured
//   1.01x; the thumbnails' own goal is in core/Thumbnails_bench.cpp).
#include "core/MsgAttachment.h"
#include "core/MsgChat.h"
#include "core/MsgHandle.h"
#include "core/MsgIds.h"
#include "core/MsgMessage.h"
#include "core/MsgStore.h"
#include "export/ExportMessagesDb.h"
#include "ios/messages/IOS6MessageDb.h"
#include "shell/ItemModelMain.h"
#include "shell/PageSources.h"
#include "gui/MyTreeView.h"
#include "ui/messages/BubblePage.h"
#include "ui/messages/BubbleSurface.h"
#include "ui/messages/SMSMainForm.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QItemSelectionModel>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <deque>

namespace {

constexpr int kMessages = 100000;
constexpr int kConversations = 2000;
constexpr int kBigConversation = 20000;

// The first conversation holds 20k messages; the other 80k are spread over
// the remaining 1999.
struct Corpus {
    std::deque<_MsgHandle> handles;
    std::deque<_MsgChat> chats;
    std::deque<_MsgMessage> messages;

    Corpus() {
        for (int i = 0; i < kConversations; ++i) {
            _MsgHandle& h = handles.emplace_back();
            h.id = QStringLiteral("+4477%1").arg(i, 8, 10, QLatin1Char('0'));
            _MsgChat& c = chats.emplace_back();
            c.guid = QStringLiteral("SMS;-;") + h.id;
            c.chat_identifier = h.id;
            c.participants.insert(h.id, &h);
        }
        for (int i = 0; i < kMessages; ++i) {
            const int chat = i < kBigConversation ? 0 : 1 + i % (kConversations - 1);
            _MsgMessage& m = messages.emplace_back();
            m.chat = &chats[chat];
            m.handle = &handles[chat];
            m.guid = newGuid();
            m.text = QStringLiteral("Message number %1 with a little text to carry").arg(i);
            m.date = m.date_read = m.date_delivered = 400000000 + i * 7;
            m.is_from_me = i % 2;
            m.service = m.chat->service_name;
            m.is_finished = m.is_read = m.is_sent = 1;
        }
    }
};

QTemporaryDir& database() {
    static QTemporaryDir dir;
    static bool written = false;
    if (!written) {
        Corpus corpus;
        ExportMessagesDb writer(QDir(dir.path()), QString());
        writer.begin();
        for (const _MsgMessage& m : corpus.messages)
            writer.write(m);
        writer.end();
        written = true;
    }
    return dir;
}

// Shows nothing: the page's own work without an engine.
class NullSurface : public BubbleSurface {
public:
    void setPage(const QString&, const QUrl&) override {}
    void scrollToAnchor(const QString&) override {}
};

void BM_ReadIntoStore(benchmark::State& state) {
    const QDir folder(database().path());
    for (auto _ : state) {
        IOS6MessageDb db(folder, QString(), false);
        QSharedPointer<_MsgStore> store;
        resetMsgStore(store);
        db.messages(store, 0);
        if (store->messages.size() != kMessages)
            state.SkipWithError("not every message was read");
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
}

void BM_OpenPageAndSwitch(benchmark::State& state) {
    const QDir folder(database().path());
    ItemModelMain tree;
    PageSources sources{&tree};
    auto* node = tree.addLocalDbNode(folder, {});
    for (auto _ : state) {
        auto* surface = new NullSurface;
        SMSMainForm page(sources.of(node), nullptr, surface);
        surface->setParent(&page);
        // The 20k conversation is the oldest: the last row.
        const int last = page.handleModel.rowCount() - 1;
        page.listHandle->selectionModel()->select(page.handleModel.index(last, 0),
                                                  QItemSelectionModel::ClearAndSelect);
        if (page.shownMessages().size() != kBigConversation)
            state.SkipWithError("the big conversation was not shown");
    }
    state.SetItemsProcessed(state.iterations() * kMessages);
}

// 50 messages, each with its own copy of one 4000 x 3000 JPEG in file-relay.
struct PictureCorpus {
    QTemporaryDir dir;
    QString root;
    std::deque<_MsgMessage> messages;
    std::deque<_MsgAttachment> attachments;
    QList<_MsgMessage*> list;

    PictureCorpus() {
        root = QDir(dir.path()).filePath(QStringLiteral("file-relay"));
        QDir().mkpath(root);
        QImage picture(4000, 3000, QImage::Format_RGB32);
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                picture.setPixel(x, y, qRgb(x % 256, y % 256, (x * y) % 256));
        const QString first = QDir(root).filePath(QStringLiteral("IMG_0.JPG"));
        picture.save(first, "JPEG");
        for (int i = 0; i < 50; ++i) {
            const QString path = QDir(root).filePath(QStringLiteral("IMG_%1.JPG").arg(i));
            if (i > 0)
                QFile::copy(first, path);
            _MsgAttachment& a = attachments.emplace_back();
            a.rowid = i + 1;
            a.mime_type = QStringLiteral("image/jpeg");
            a.localPath = path;
            _MsgMessage& m = messages.emplace_back();
            m.rowid = i + 1;
            m.date = 400000000 + i;
            m.text = QChar(0xFFFC);
            m.attachments.insert(QString::number(a.rowid), &a);
            list << &m;
        }
    }
    // Drops the thumbnails, so every run makes them again.
    void forgetThumbnails() {
        for (const _MsgAttachment& a : attachments)
            QFile::remove(attachmentThumbnail(a));
    }
};

PictureCorpus& pictures() {
    static PictureCorpus corpus;
    return corpus;
}

void BM_RenderPictureMessages(benchmark::State& state) {
    PictureCorpus& c = pictures();
    for (auto _ : state) {
        state.PauseTiming();
        c.forgetThumbnails();
        state.ResumeTiming();
        benchmark::DoNotOptimize(renderBubblePage(c.list, 1, c.root));
    }
    state.SetItemsProcessed(state.iterations() * 50);
}

void BM_ThumbnailsAlone(benchmark::State& state) {
    PictureCorpus& c = pictures();
    for (auto _ : state) {
        state.PauseTiming();
        c.forgetThumbnails();
        state.ResumeTiming();
        for (const _MsgAttachment& a : c.attachments)
            benchmark::DoNotOptimize(attachmentThumbnail(a));
    }
    state.SetItemsProcessed(state.iterations() * 50);
}

}  // namespace

BENCHMARK(BM_ReadIntoStore)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_OpenPageAndSwitch)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ThumbnailsAlone)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_RenderPictureMessages)->Unit(benchmark::kMillisecond)->Iterations(2);

int main(int argc, char** argv) {
    // Thumbnails and the data root go to a scratch home.
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.filePath("data").toUtf8());
    qputenv("XDG_CACHE_HOME", home.filePath("cache").toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
