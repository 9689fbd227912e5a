// Item-model costs the pages feel: painting a contact list with photos, and
// switching the message list between two large conversations.
// Goal: one pass over the 10k contacts' cells at most 250 ms with 96-pixel
// photos and 1 s with 320-pixel ones (measured 207 and 830 ms); a switch of
// conversation in the view at most 10 ms (2.8 ms).
#include "core/Contact.h"
#include "core/MsgMessage.h"
#include "ui/contacts/ItemModelContacts.h"
#include "ui/messages/ItemModelSms.h"

#include <QBuffer>
#include <QImage>
#include <QTreeView>

#include <benchmark/benchmark.h>

#include <deque>

namespace {

QByteArray jpegPhoto(int side) {
    QImage img(side, side, QImage::Format_RGB32);
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x)
            img.setPixel(x, y, qRgb(x * 255 / side, y * 255 / side, 128));
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, "JPEG", 85);
    return bytes;
}

// data() for every cell and role a view asks for, over 10k contacts that all
// carry a photo (a typical phone-sized contact picture).
void BM_ContactsDataWithPhotos(benchmark::State& state) {
    const QByteArray photo = jpegPhoto(int(state.range(0)));
    QList<pim::_Contact> list;
    for (int i = 0; i < 10000; ++i) {
        pim::_Contact c(i + 1, {}, QStringLiteral("Contact %1").arg(i));
        pim::_Entity p;
        p.data.insert(QStringLiteral("data15"), photo);
        c.entities[pim::ENTITY_PHOTO] = {p};
        pim::_Entity phone;
        phone.data.insert(QStringLiteral("data1"), QStringLiteral("+1555%1").arg(i, 7, 10, QLatin1Char('0')));
        phone.data.insert(QStringLiteral("data2"), 2);
        c.entities[pim::ENTITY_PHONE] = {phone};
        list << c;
    }
    ItemModelContacts model;
    model.setContacts(list);
    for (auto _ : state) {
        for (int row = 0; row < model.rowCount(); ++row) {
            for (int column = 0; column < 4; ++column) {
                const QModelIndex index = model.index(row, column);
                benchmark::DoNotOptimize(model.data(index, Qt::DisplayRole));
                benchmark::DoNotOptimize(model.data(index, Qt::DecorationRole));
                benchmark::DoNotOptimize(model.data(index, Qt::BackgroundRole));
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * model.rowCount());
}
BENCHMARK(BM_ContactsDataWithPhotos)->Arg(96)->Arg(320)->Unit(benchmark::kMillisecond);

// Selecting one conversation, then the other: one reset each.
void BM_SmsSwitchConversation(benchmark::State& state) {
    const int n = int(state.range(0));
    std::deque<_MsgMessage> storage;
    QList<_MsgMessage*> first, second;
    for (int i = 0; i < 2 * n; ++i) {
        _MsgMessage& m = storage.emplace_back();
        m.rowid = i + 1;
        m.date = 600000000 + i;
        m.text = QStringLiteral("message %1").arg(i);
        (i < n ? first : second) << &m;
    }
    ItemModelSms model;
    bool flip = false;
    for (auto _ : state) {
        model.setMessages((flip = !flip) ? first : second);
        benchmark::DoNotOptimize(model.rowCount());
    }
}
BENCHMARK(BM_SmsSwitchConversation)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The same switch as the user sees it: the model alone only swaps a shared
// list, so the cost lies in the list view laying out the new rows and
// painting the visible ones.
void BM_SmsSwitchConversationInView(benchmark::State& state) {
    const int n = int(state.range(0));
    std::deque<_MsgMessage> storage;
    QList<_MsgMessage*> first, second;
    for (int i = 0; i < 2 * n; ++i) {
        _MsgMessage& m = storage.emplace_back();
        m.rowid = i + 1;
        m.date = 600000000 + i;
        m.service = (i % 3) ? QStringLiteral("SMS") : QStringLiteral("iMessage");
        m.is_from_me = i % 2;
        m.text = QStringLiteral("message %1").arg(i);
        (i < n ? first : second) << &m;
    }
    ItemModelSms model;
    QTreeView view;
    view.setRootIsDecorated(false);
    view.setModel(&model);
    view.resize(800, 600);
    view.show();
    bool flip = false;
    for (auto _ : state) {
        model.setMessages((flip = !flip) ? first : second);
        view.doItemsLayout();
        view.viewport()->repaint();
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_SmsSwitchConversationInView)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace
