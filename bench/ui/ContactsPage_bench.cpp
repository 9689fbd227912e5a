// The contacts page opened on a local database of 20k contacts, and a search
// that finds the last row, beside the store's own load of the same file: the
// page should cost at most twice the load.
#include "localdb/LocalContactsDb.h"
#include "localdb/LocalDbCombineRule.h"
#include "shell/ItemModelMain.h"
#include "gui/MyTreeView.h"
#include "ui/contacts/ContactsMainForm.h"

#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>

#include <benchmark/benchmark.h>

namespace {

constexpr int kContacts = 20000;

// One local database folder with kContacts contacts of a name, two phones,
// an e-mail address and an address each; the last (by name) carries a
// unique word in its note.
struct Fixture {
    QTemporaryDir dir;
    QString folder;
    Fixture() {
        folder = dir.filePath(QStringLiteral("local_databases/Bench"));
        QDir().mkpath(folder);
        LocalContactsDb db(QDir(folder).filePath(QStringLiteral("contacts.db")),
                           QSharedPointer<AbsContactCombineRule>(new LocalDbCombineRule));
        db.beginTransaction();
        for (int i = 0; i < kContacts; ++i) {
            pim::_Contact c(0, QString(), QStringLiteral("Person %1").arg(i, 5, 10, QLatin1Char('0')));
            db.insertContact(c);
            auto add = [&](int kind, std::initializer_list<std::pair<const char*, QVariant>> values) {
                pim::_Entity e;
                for (const auto& [k, v] : values)
                    e.data[QString::fromLatin1(k)] = v;
                db.insertData(c.id, kind, e);
            };
            add(pim::ENTITY_NAME, {{"data1", c.fullName}, {"data2", "Person"}, {"data3", QString::number(i)}});
            add(pim::ENTITY_PHONE, {{"data1", QStringLiteral("+1555%1").arg(i, 7, 10, QLatin1Char('0'))}, {"data2", 2}});
            add(pim::ENTITY_PHONE, {{"data1", QStringLiteral("+1666%1").arg(i, 7, 10, QLatin1Char('0'))}, {"data2", 3}});
            add(pim::ENTITY_EMAIL, {{"data1", QStringLiteral("p%1@example.org").arg(i)}, {"data2", 1}});
            add(pim::ENTITY_ADDRESS, {{"data1", QStringLiteral("%1 Main Street\nSpringfield").arg(i)}, {"data2", 1}});
            if (i == kContacts - 1)
                add(pim::ENTITY_NOTE, {{"data1", QStringLiteral("zebracorn")}});
        }
        db.endTransaction(true);
    }
};

Fixture& fixture() {
    static Fixture f;
    return f;
}

void BM_StoreLoad(benchmark::State& state) {
    Fixture& f = fixture();
    for (auto _ : state) {
        LocalContactsDb db(QDir(f.folder).filePath(QStringLiteral("contacts.db")),
                           QSharedPointer<AbsContactCombineRule>(new LocalDbCombineRule));
        benchmark::DoNotOptimize(db.load());
    }
}

void BM_PageOpenAndSearchLast(benchmark::State& state) {
    Fixture& f = fixture();
    ItemModelMain tree;
    auto* node = tree.addLocalDbNode(QDir(f.folder), {});
    for (auto _ : state) {
        ContactsMainForm page(node, tree.devicesRoot);
        page.txtKeyword->setText(QStringLiteral("zebracorn"));
        page.onBtnSearchPressed();
        if (page.treeContacts->currentIndex().row() != kContacts - 1)
            state.SkipWithError("the search did not find the last row");
    }
}

BENCHMARK(BM_StoreLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PageOpenAndSearchLast)->Unit(benchmark::kMillisecond);

}  // namespace
