// The contact changes sender against the simulated app: deletions, edits of
// a contact the phone has or not, group memberships, as one table.
#include "android/workers/AndroidSendChangesThread.h"

#include "ContactRestoreFixtures.h"
#include "RestoreHarness.h"

#include "localdb/LocalDbCombineRule.h"

#include <functional>

using contactrestoretest::entity;
using contactrestoretest::padIds;
using contactrestoretest::person;
using loadertest::Outcome;
using restoretest::items;
using restoretest::shape;

namespace {

using Db = LocalContactsDb;

// A contact stored in the cache: its name row and a phone row.
pim::_Contact store(Db& db, const QString& given, const QString& srcId = QString()) {
    // The returned copy is what the cases pass to setChanges as the edited contact.
    pim::_Contact c = person(given, QStringLiteral("+4930123"));
    c.srcId = srcId;
    db.insertContact(c);
    // Each entity row is stored under its kind and the contact's id.
    for (auto it = c.entities.begin(); it != c.entities.end(); ++it)
        for (pim::_Entity& e : it.value())
            db.insertData(c.id, it.key(), e);
    return c;
}

struct SenderCase {
    const char* name;
    // Fills the cache, sets the thread up and returns the expected check.
    std::function<void(Db&, AndroidSendChangesThread&, pim::_Contact& edited)> setUp;
    // Canned replies handed to SimRestoreSink; the cases here use only key 0.
    QMap<int, QByteArray> answers;
    // An empty list means nothing may be sent at all.
    QStringList shape;
    QStringList lines;  // each line up to its first ","
    QString box;        // contained in the error box; empty: success
    std::function<void(Db&, const pim::_Contact& edited)> check;
};

class Sender : public restoretest::RestoreTest, public ::testing::WithParamInterface<SenderCase> {};

// The sink must serve "contacts" before the thread starts, and the database combines contacts with
// LocalDbCombineRule.
TEST_P(Sender, SendsTheChangesAndStoresThePhonesIds) {
    const SenderCase& c = GetParam();
    SimRestoreSink sink;
    sink.answers = c.answers;
    serveRestore(QStringLiteral("contacts"), sink);
    Db db(cachePath(QStringLiteral("contacts.db")), QSharedPointer<AbsContactCombineRule>(new LocalDbCombineRule));
    ProgressForm form(QStringLiteral("Updating"));
    AndroidSendChangesThread thread(&device, &db, &form, nullptr);
    pim::_Contact edited;
    c.setUp(db, thread, edited);
    const Outcome run = loadertest::runLoader(form, thread);
    // An empty box means success: result 1 and no box. Otherwise exactly one box must hold c.box.
    if (c.box.isEmpty()) {
        EXPECT_EQ(run.result, 1);
        EXPECT_EQ(run.boxes, QStringList());
    } else {
        ASSERT_EQ(run.boxes.size(), 1);
        EXPECT_TRUE(run.boxes[0].contains(c.box)) << run.boxes[0].toStdString();
    }
    // When no shape is expected, every line on the channel is read to prove none came. Otherwise
    // reading goes up to $bye on success, or up to $end after an error.
    const QStringList received = c.shape.isEmpty() ? sim.receivedLines(QStringLiteral("contacts"))
                                 : receivedThrough(QStringLiteral("contacts"), c.box.isEmpty() ? "$bye:" : "$end:");
    EXPECT_EQ(shape(received), c.shape);
    QStringList lines;
    // Only each line's command and first field are compared.
    for (const QString& line : items(received))
        lines << line.section(QLatin1Char(','), 0, 0);
    EXPECT_EQ(lines, c.lines);
    if (c.check)
        c.check(db, edited);
}

// The line sent back to the phone when a reply has no usable id: $error: followed by the message
// in base64.
const QString kNoIdError = QStringLiteral("$error:") + QString::fromLatin1(loadertest::b64(QStringLiteral(
                                                         "receive $batch: command error, invalid command:$batch:nothing")));

// "(no row)" makes a missing row fail the comparison instead of matching an empty srcId.
QString srcIdOfRow(Db& db, qint64 contactId, int kind, qint64 rowId) {
    for (const pim::_Entity& e : db.loadContact(contactId).entities.value(kind))
        if (e.id == rowId)
            return e.srcId;
    return QStringLiteral("(no row)");
}

INSTANTIATE_TEST_SUITE_P(
    Changes, Sender,
    ::testing::Values(
        SenderCase{"deletions",
                   [](Db&, AndroidSendChangesThread& t, pim::_Contact&) {
                       pim::_Contact onPhone = person(QStringLiteral("A"));
                       // This contact's name row holds a phone id, so it is deleted by that id.
                       onPhone.entities[pim::ENTITY_NAME][0].srcId = QStringLiteral("1/401/402/9000");
                       // This one sends nothing, so three contacts give two $del lines.
                       pim::_Contact nameless(3, QString(), QStringLiteral("B"));
                       pim::_Contact local = person(QStringLiteral("C"));
                       // A contact known only to the cache is deleted as 1/0/0/-56, with its name
                       // row id negated.
                       local.entities[pim::ENTITY_NAME][0].id = 56;
                       t.setDeletedContacts({onPhone, nameless, local});
                   },
                   {},
                   {"batch 2", "bye"},
                   {"$del:1/401/402/9000", "$del:1/0/0/-56"},
                   {},
                   {}},
        SenderCase{"editOfAContactOnThePhone",
                   [](Db& db, AndroidSendChangesThread& t, pim::_Contact& edited) {
                       // With padIds(db, 3, 56), the stored phone row comes out with id 57, as the
                       // check asserts.
                       padIds(db, 3, 56);
                       edited = store(db, QStringLiteral("Anna"), QStringLiteral("1/401/402/9000"));
                       // The added phone goes out as $ent under the keys from the contact's srcId,
                       // with its row id negated. The deleted email goes by its own srcId.
                       t.setChanges(&edited,
                                    {ContactChange(pim::ENTITY_PHONE, ContactChange::ACTION_ADDED,
                                                   edited.entities[pim::ENTITY_PHONE][0]),
                                     ContactChange(pim::ENTITY_EMAIL, ContactChange::ACTION_DELETED,
                                                   entity({}, 70, QStringLiteral("4/401/402/9100")))});
                   },
                   {{0, "$batch:3/401/402/-57=>3/401/402/9101"}},
                   {"batch 2", "bye"},
                   {"$ent:3/401/402/-57", "$del:4/401/402/9100"},
                   {},
                   [](Db& db, const pim::_Contact& edited) {
                       // The reply maps -57 to 3/401/402/9101, and that id is stored on row 57.
                       EXPECT_EQ(edited.entities[pim::ENTITY_PHONE][0].id, 57);
                       EXPECT_EQ(srcIdOfRow(db, edited.id, pim::ENTITY_PHONE, 57),
                                 QStringLiteral("3/401/402/9101"));
                   }},
        SenderCase{"newContactNameFirstThenTheRestUnderThePhoneKeys",
                   [](Db& db, AndroidSendChangesThread& t, pim::_Contact& edited) {
                       // With padIds(db, 12, 34), the contact gets id 12, its name row 34 and its
                       // phone row 35.
                       padIds(db, 12, 34);
                       edited = store(db, QStringLiteral("Anna"));
                       // The name goes alone in a first batch, keyed by the contact's own id 12.
                       // The phone follows in a second batch under the keys the reply gave the
                       // name.
                       t.setChanges(&edited, {ContactChange(pim::ENTITY_NAME, ContactChange::ACTION_ADDED,
                                                            edited.entities[pim::ENTITY_NAME][0]),
                                              ContactChange(pim::ENTITY_PHONE, ContactChange::ACTION_ADDED,
                                                            edited.entities[pim::ENTITY_PHONE][0])});
                   },
                   {},
                   {"batch 1", "batch 1", "bye"},
                   {"$ent:1/12/12/-34", "$ent:3/401/402/-35"},
                   {},
                   [](Db& db, const pim::_Contact&) {
                       // No answers are set, so the sink's own replies apply. The name's id
                       // becomes the contact's srcId, and the phone row gets 3/401/402/9001.
                       EXPECT_EQ(db.loadContact(12).srcId, QStringLiteral("1/401/402/9000"));
                       EXPECT_EQ(srcIdOfRow(db, 12, pim::ENTITY_NAME, 34), QStringLiteral("1/401/402/9000"));
                       EXPECT_EQ(srcIdOfRow(db, 12, pim::ENTITY_PHONE, 35), QStringLiteral("3/401/402/9001"));
                   }},
        SenderCase{"newContactWithOnlyItsNameSendsAnEmptySecondBatch",
                   [](Db& db, AndroidSendChangesThread& t, pim::_Contact& edited) {
                       // In a fresh cache the contact and its name row both get 1, so the name
                       // goes out as 1/1/1/-1.
                       edited = store(db, QStringLiteral("Anna"));
                       // With only the name added, the second batch still goes out empty.
                       t.setChanges(&edited, {ContactChange(pim::ENTITY_NAME, ContactChange::ACTION_ADDED,
                                                            edited.entities[pim::ENTITY_NAME][0])});
                   },
                   {},
                   {"batch 1", "batch 0", "bye"},
                   {"$ent:1/1/1/-1"},
                   {},
                   {}},
        SenderCase{"newContactWhoseNameGotNoId",
                   [](Db& db, AndroidSendChangesThread& t, pim::_Contact& edited) {
                       edited = store(db, QStringLiteral("Anna"));
                       // The name goes first even with no changes. The reply "$batch:nothing"
                       // gives no id, so the thread sends kNoIdError to the phone, shows the error
                       // and leaves srcId empty.
                       t.setChanges(&edited, {});
                   },
                   {{0, "$batch:nothing"}},
                   {"batch 1", kNoIdError},
                   {"$ent:1/1/1/-1", kNoIdError},  // the phone is told
                   "receive $batch: command error, invalid command:$batch:nothing",
                   [](Db& db, const pim::_Contact&) { EXPECT_TRUE(db.loadContact(1).srcId.isEmpty()); }},
        SenderCase{"contactWithNeitherPhoneIdNorName",
                   [](Db&, AndroidSendChangesThread& t, pim::_Contact& edited) {
                       // A contact with neither srcId nor name sends nothing, and the box reports
                       // it.
                       edited = pim::_Contact(7, QString(), QString());
                       t.setChanges(&edited, {ContactChange(pim::ENTITY_NOTE, ContactChange::ACTION_ADDED,
                                                            entity({{"data1", QStringLiteral("x")}}, 8))});
                   },
                   {},
                   {},
                   {},
                   "IDS_ANDROID_CONTACT_WITHOUT_NAME_OR_ID",
                   {}},
        SenderCase{"groups",
                   [](Db&, AndroidSendChangesThread& t, pim::_Contact&) {
                       pim::_Contact ungrouped = person(QStringLiteral("A"));
                       // A contact on the phone without group rows is sent as $ungroup with its
                       // srcId's second field, 401.
                       ungrouped.srcId = QStringLiteral("1/401/402/9000");
                       pim::_Contact grouped = person(QStringLiteral("B"));
                       grouped.srcId = QStringLiteral("1/410/411/9005");
                       // A grouped contact's group row goes out with first field 7, under its
                       // phone keys 410 and 411, as row -90.
                       grouped.entities[pim::ENTITY_GROUP] << entity({{"data2", QStringLiteral("Family")}}, 90);
                       // A contact not on the phone sends no line, so three contacts give a batch
                       // of 2.
                       const pim::_Contact notOnPhone = person(QStringLiteral("C"));
                       t.setGroupChanges({ungrouped, grouped, notOnPhone});
                   },
                   {},
                   {"batch 2", "bye"},
                   {"$ungroup:401", "$ent:7/410/411/-90"},
                   {},
                   {}}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
