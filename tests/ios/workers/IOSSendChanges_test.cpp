// Contact edits and deletions carried to the device: which records each
// change list sends, and the device ids written back into the cache.
#include "SyncFixture.h"
#include "ios/workers/IOSSendChangesThread.h"
#include "localdb/IOSContactCombineRule.h"
#include "localdb/LocalContactsDb.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Builds an unsaved entity (id 0) with the given source id and one data entry per pair.
pim::_Entity row(std::initializer_list<std::pair<const char*, QVariant>> values, const QString& srcId = QString()) {
    pim::_Entity e(0, srcId);
    for (const auto& [key, value] : values)
        e.data.insert(QLatin1String(key), value);
    return e;
}

// Members are public because the case lambdas below take a SendChanges& and call stored() and db()
// from outside the class.
class SendChanges : public SyncFixture {
public:
    // A contact in the cache with a name and a phone; srcId "" for one the
    // device does not know yet.
    pim::_Contact stored(const QString& srcId) {
        // The name row takes the contact's source id, and the phone row takes p1 only when the
        // contact has one, so an unknown contact has no row the device knows; the contact is
        // reloaded so its ids and rows are those stored.
        pim::_Contact c(0, srcId, QStringLiteral("Ann Lee"));
        db().insertContact(c);
        pim::_Entity name = row({{"data1", "Ann Lee"}, {"data2", "Ann"}, {"data3", "Lee"}}, srcId.isEmpty() ? QString() : srcId);
        db().insertData(c.id, pim::ENTITY_NAME, name);
        pim::_Entity phone = row({{"data1", "555 1"}, {"data2", 2}}, srcId.isEmpty() ? QString() : QStringLiteral("p1"));
        db().insertData(c.id, pim::ENTITY_PHONE, phone);
        return db().loadContact(c.id);
    }
    // The keys of every records message, and the values of deletions as "-".
    QList<QStringList> messages() {
        // A string value in place of a record marks a deletion and gets "=del" after its key.
        QList<QStringList> out;
        for (const CFType& m : sync->received()) {
            if (fakedevicelink::nameOf(m) != QLatin1String("SDMessageProcessChanges"))
                continue;
            QStringList keys;
            for (const auto& item : m.at(2).items())
                keys << item.first + (item.second.isString() ? QStringLiteral("=del") : QString());
            out << keys;
        }
        return out;
    }

    // A new empty cache and a device that heard nothing yet.
    void fresh(int n) {
        // Each case gets its own cache file, numbered n, and its own fake device registered for
        // the service, so the rows and messages of one case never reach the next; peer is a copy
        // of the shared pointer, which keeps the device alive inside the factory.
        dbOwner = std::make_unique<LocalContactsDb>(cache(QStringLiteral("contacts-%1.db").arg(n)),
                                                    QSharedPointer<AbsContactCombineRule>(new IOSContactCombineRule));
        sync = std::make_shared<FakeSyncDevice>();
        auto peer = sync;
        backend->addService(QString::fromLatin1(FakeSyncService::kName),
                            [peer](const QString&) { return std::make_unique<FakeSyncService>(peer); });
    }

    // The default cache, used by the tests that never call fresh().
    std::unique_ptr<LocalContactsDb> dbOwner = std::make_unique<LocalContactsDb>(
        cache(QStringLiteral("contacts.db")), QSharedPointer<AbsContactCombineRule>(new IOSContactCombineRule));
    LocalContactsDb& db() { return *dbOwner; }
};

TEST_F(SendChanges, EachChangeListSendsItsRecords) {
    using Changes = QList<ContactChange>;
    struct Case {
        const char* name;
        // Builds the edit on the cache; returns the changes and fills edited/removed.
        std::function<Changes(SendChanges&, pim::_Contact&, QList<pim::_Contact>&)> edit;
        QList<QStringList> expected;  // "%c" stands for the contact id, "%p" for the last row id
    };
    const QList<Case> cases = {
        {"phone edited",
         [](SendChanges& t, pim::_Contact& c, QList<pim::_Contact>&) {
             c = t.stored(QStringLiteral("77"));
             pim::_Entity phone = c.entities[pim::ENTITY_PHONE][0];
             phone.data[QStringLiteral("data1")] = QStringLiteral("555 2");
             // An updated phone is sent as one record keyed by its device id p1.
             return Changes{{pim::ENTITY_PHONE, ContactChange::ACTION_UPDATED, phone}};
         },
         {{"p1"}}},
        {"phone added",
         [](SendChanges& t, pim::_Contact& c, QList<pim::_Contact>&) {
             c = t.stored(QStringLiteral("77"));
             // The new row has no source id, so its key is built from 3, the contact's id 77 and
             // '-' before the row id, as in 3/77/-%p.
             pim::_Entity phone = row({{"data1", "555 3"}, {"data2", 1}});
             t.db().insertData(c.id, pim::ENTITY_PHONE, phone);
             return Changes{{pim::ENTITY_PHONE, ContactChange::ACTION_ADDED, phone}};
         },
         {{"3/77/-%p"}}},
        {"name and note changed: one Contact record",
         [](SendChanges& t, pim::_Contact& c, QList<pim::_Contact>&) {
             c = t.stored(QStringLiteral("77"));
             pim::_Entity note = row({{"data1", "tea"}});
             t.db().insertData(c.id, pim::ENTITY_NOTE, note);
             // Reloaded so the name row sent is the stored one; the name change and the added note
             // both go out in the single record keyed 77.
             c = t.db().loadContact(c.id);
             return Changes{{pim::ENTITY_NAME, ContactChange::ACTION_UPDATED, c.entities[pim::ENTITY_NAME][0]},
                            {pim::ENTITY_NOTE, ContactChange::ACTION_ADDED, note}};
         },
         {{"77"}}},
        {"new contact: Contact record, then its parts under the device's id",
         [](SendChanges& t, pim::_Contact& c, QList<pim::_Contact>&) {
             // With no source id the contact first goes out under -<contact id>, and its phone
             // follows in a second message under device--<contact id>, the id the fake device
             // answered with.
             c = t.stored(QString());
             pim::_Entity phone = c.entities[pim::ENTITY_PHONE][0];
             return Changes{{pim::ENTITY_PHONE, ContactChange::ACTION_ADDED, phone}};
         },
         {{"-%c"}, {"3/device--%c/-%p"}}},
        {"phone deleted; a row the device never had sends nothing",
         [](SendChanges& t, pim::_Contact& c, QList<pim::_Contact>&) {
             c = t.stored(QStringLiteral("77"));
             // p9 is sent as a deletion; the email row has no source id, so the device never had
             // it and nothing goes out for it.
             return Changes{{pim::ENTITY_PHONE, ContactChange::ACTION_DELETED, row({}, QStringLiteral("p9"))},
                            {pim::ENTITY_EMAIL, ContactChange::ACTION_DELETED, row({{"data1", "x@y"}})}};
         },
         {{"p9=del"}}},
        {"contacts deleted in one message, without ids never sent",
         [](SendChanges& t, pim::_Contact& c, QList<pim::_Contact>& removed) {
             c = pim::_Contact();
             // The third contact has no source id, so only 1 and 2 are deleted, both in one
             // message.
             removed = {t.stored(QStringLiteral("1")), t.stored(QStringLiteral("2")), t.stored(QString())};
             return Changes{};
         },
         {{"1=del", "2=del"}}},
        {"group membership only: nothing sent",
         [](SendChanges& t, pim::_Contact& c, QList<pim::_Contact>&) {
             c = t.stored(QStringLiteral("77"));
             // A group membership change alone yields no message and, as checked below, no
             // finished session.
             return Changes{{pim::ENTITY_GROUP, ContactChange::ACTION_ADDED, row({{"data1", "1"}})}};
         },
         {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The case's index, 0 to 6, numbers its cache file.
        fresh(int(&k - cases.data()));
        play({});
        pim::_Contact edited;
        QList<pim::_Contact> removed;
        const QList<ContactChange> changes = k.edit(*this, edited, removed);
        // For deletions no edited contact is passed, only the removed list.
        const bool deletion = !removed.isEmpty();
        const workerrun::Outcome out = workerrun::run([&](ProgressForm* f) {
            return std::make_unique<IOSSendChangesThread>(f, &device, dbOwner.get(), deletion ? nullptr : &edited, changes,
                                                          removed);
        });
        EXPECT_TRUE(out.succeeded) << out.boxes.join(QLatin1Char('\n')).toStdString();
        // %p stands for the row id of the last change; no changes gives 0, as in the deletion
        // case.
        const qint64 lastRow = changes.isEmpty() ? 0 : changes.last().entity.id;
        QList<QStringList> expected;
        for (QStringList keys : k.expected) {
            for (QString& key : keys)
                key.replace(QLatin1String("%c"), QString::number(edited.id)).replace(QLatin1String("%p"), QString::number(lastRow));
            expected << keys;
        }
        EXPECT_EQ(messages(), expected);
        // A session is finished exactly when at least one message was expected.
        EXPECT_EQ(sync->receivedNames().contains(QStringLiteral("SDMessageFinishSessionOnDevice")), !expected.isEmpty());
    }
}

TEST_F(SendChanges, TheDeviceIdsOfANewContactAndItsPartsAreWrittenBack) {
    pim::_Contact edited = stored(QString());
    const pim::_Entity phone = edited.entities[pim::ENTITY_PHONE][0];
    FakeSyncScript s;
    // Temporary ids, which begin with '-', are answered with C9 and all others with P9: the
    // contact goes out as -<id> and gets C9, while the phone's key begins with 3/ and gets P9.
    s.remap = [](const QString& id) { return id.startsWith(QLatin1Char('-')) ? QStringLiteral("C9") : QStringLiteral("P9"); };
    sync->setScript(s);
    const workerrun::Outcome out = workerrun::run([&](ProgressForm* f) {
        return std::make_unique<IOSSendChangesThread>(
            f, &device, &db(), &edited, QList<ContactChange>{{pim::ENTITY_PHONE, ContactChange::ACTION_ADDED, phone}},
            QList<pim::_Contact>{});
    });
    ASSERT_TRUE(out.succeeded);
    // The contact's new id is written into the object passed in and into the cache, and the phone
    // row's id into the cache.
    EXPECT_EQ(edited.srcId, QStringLiteral("C9"));
    const pim::_Contact reloaded = db().loadContact(edited.id);
    EXPECT_EQ(reloaded.srcId, QStringLiteral("C9"));
    EXPECT_EQ(reloaded.entities[pim::ENTITY_PHONE].value(0).srcId, QStringLiteral("P9"));
}

TEST_F(SendChanges, AFailedSendReportsAndDoesNotFinish) {
    pim::_Contact edited = stored(QStringLiteral("77"));
    FakeSyncScript s;
    // The very first SDMessageProcessChanges gets a bad reply, so the session is never finished.
    s.failProcessChangesAt = 1;
    sync->setScript(s);
    const workerrun::Outcome out = workerrun::run([&](ProgressForm* f) {
        return std::make_unique<IOSSendChangesThread>(
            f, &device, &db(), &edited,
            QList<ContactChange>{{pim::ENTITY_NAME, ContactChange::ACTION_UPDATED, edited.entities[pim::ENTITY_NAME][0]}},
            QList<pim::_Contact>{});
    });
    EXPECT_FALSE(out.succeeded);
    ASSERT_EQ(out.boxes.size(), 1);
    EXPECT_TRUE(out.boxes[0].contains(QStringLiteral("invalid feedback after send SDMessageProcessChanges.")));
    EXPECT_FALSE(sync->receivedNames().contains(QStringLiteral("SDMessageFinishSessionOnDevice")));
}

}  // namespace
