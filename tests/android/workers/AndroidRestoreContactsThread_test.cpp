// The contacts restore against the simulated app: merge, names, other
// entities, the phone's ids written back, and what stays after a failure.
#include "android/workers/AndroidRestoreContactsThread.h"

#include "ContactRestoreFixtures.h"
#include "RestoreHarness.h"

#include "android/contactcodec.h"
#include "localdb/LocalDbCombineRule.h"

#include <algorithm>

using contactrestoretest::padIds;
using contactrestoretest::person;
using loadertest::b64;
using loadertest::Outcome;
using restoretest::items;
using restoretest::shape;

namespace {

// The entity ids of the lines (the payload up to its first ",").
QStringList entityIds(const QStringList& lines) {
    // Keeps the part of each line before its first comma, so "$ent:1/12/12/-34,…" becomes
    // "$ent:1/12/12/-34".
    QStringList out;
    for (const QString& line : lines)
        out << line.section(QLatin1Char(','), 0, 0);
    return out;
}

// Names are "Person 00" to "Person nn" with i padded to two digits. Their shared "Person" prefix
// is what withAndWithoutPhoneId counts.
QList<pim::_Contact> people(int n) {
    QList<pim::_Contact> list;
    for (int i = 0; i < n; ++i)
        list << person(QStringLiteral("Person %1").arg(i, 2, 10, QLatin1Char('0')));
    return list;
}

class ContactsRestore : public restoretest::RestoreTest {
protected:
    // The thread merges contacts into db, which lives across restore calls in one test. A second
    // call therefore merges against the first call's result.
    Outcome restore(const QList<pim::_Contact>& contacts, std::function<bool(const Outcome&)> cancelWhen = {}) {
        ProgressForm form(QStringLiteral("Transferring"));
        AndroidRestoreContactsThread thread(&device, &contacts, &db, &form, nullptr);
        return loadertest::runLoader(form, thread, std::move(cancelWhen));
    }
    QStringList lines() const { return receivedThrough(QStringLiteral("contacts")); }
    // Contacts of the cache by whether they carry a phone id.
    std::pair<int, int> withAndWithoutPhoneId() {
        // Counts only contacts whose full name starts with "Person", split by whether srcId, the
        // phone id, is empty.
        int with = 0, without = 0;
        for (const pim::_Contact& c : db.load())
            (c.srcId.isEmpty() ? without : with) += c.fullName.startsWith(QLatin1String("Person")) ? 1 : 0;
        return {with, without};
    }

    // The combine rule decides which contacts merge. Two contacts named Anna end up as one cached
    // contact.
    LocalContactsDb db{cachePath(QStringLiteral("contacts.db")),
                       QSharedPointer<AbsContactCombineRule>(new LocalDbCombineRule)};
};

// After padIds, Anna's cached contact is 12 and her name goes out as "$ent:1/12/12/-34". The
// default answer gives that name "1/401/402/9000". Her number, entity 35, then goes out under the
// phone's keys 401/402 as "-35", and the phone's answer "3/401/402/9001" becomes the number's
// srcId.
TEST_F(ContactsRestore, ANewContactsNameGetsThePhoneIdThenItsNumberGoesOutUnderThePhoneKeys) {
    padIds(db, 12, 34);
    const Outcome run = restore({person(QStringLiteral("Anna"), QStringLiteral("+4930123"))});
    EXPECT_EQ(run.boxes, QStringList{QStringLiteral("IDS_SUC_TRANSFER_1_CONTACTS_TO_ANDROID")});
    EXPECT_EQ(shape(lines()), (QStringList{"batch 1", "batch 1", "bye"}));
    EXPECT_EQ(entityIds(items(lines())), (QStringList{"$ent:1/12/12/-34", "$ent:3/401/402/-35"}));
    const pim::_Contact anna = db.loadContact(12);
    EXPECT_EQ(anna.srcId, QStringLiteral("1/401/402/9000"));
    EXPECT_EQ(anna.entities.value(pim::ENTITY_NAME).value(0).srcId, QStringLiteral("1/401/402/9000"));
    ASSERT_EQ(anna.entities.value(pim::ENTITY_PHONE).size(), 1);
    EXPECT_EQ(anna.entities[pim::ENTITY_PHONE][0].id, 35);
    EXPECT_EQ(anna.entities[pim::ENTITY_PHONE][0].srcId, QStringLiteral("3/401/402/9001"));
}

// Batch 0's answer maps row 5, which was never sent, and Anna's name, with other text around both.
// Batch 1's answer has an "x" before its mapping. Only the mapping of a sent id is applied, and
// the negative values stay as written. The second batch already uses Anna's negative phone key.
TEST_F(ContactsRestore, OnlyMappingsOfSentIdsAreApplied) {
    padIds(db, 12, 34);
    SimRestoreSink sink;
    // Row 5 was not sent: its mapping must change nothing. The others stand
    // anywhere in the line; negative numbers are kept as written.
    sink.answers.insert(0, "$batch:1/5/5/-5=>1/1/1/1 and 1/12/12/-34=>1/-401/402/-9000;");
    sink.answers.insert(1, "$batch:x3/-401/402/-35=>3/-401/402/-9001");
    serveRestore(QStringLiteral("contacts"), sink);
    const Outcome run = restore({person(QStringLiteral("Anna"), QStringLiteral("+4930123"))});
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(entityIds(items(lines())), (QStringList{"$ent:1/12/12/-34", "$ent:3/-401/402/-35"}));
    const pim::_Contact anna = db.loadContact(12);
    EXPECT_EQ(anna.srcId, QStringLiteral("1/-401/402/-9000"));
    EXPECT_EQ(anna.entities.value(pim::ENTITY_PHONE).value(0).srcId, QStringLiteral("3/-401/402/-9001"));
    EXPECT_TRUE(db.loadContact(2).srcId.isEmpty());
    for (const pim::_Entity& e : db.loadContact(2).entities.value(pim::ENTITY_NOTE))
        EXPECT_TRUE(e.srcId.isEmpty()) << e.id;
}

// All three are already cached with phone ids, so the second run merges them and sends nothing.
// The number of received lines does not change.
TEST_F(ContactsRestore, ContactsTheCacheHoldsAlreadyOpenNoConnection) {
    const QList<pim::_Contact> three = people(3);
    ASSERT_EQ(restore(three).result, 1);
    lines();  // the first run's last line has arrived
    const qsizetype before = sim.received().size();
    const Outcome run = restore(three);
    EXPECT_EQ(run.boxes, QStringList{QStringLiteral("IDS_SUC_TRANSFER_0_CONTACTS_TO_ANDROID_3_MERGED")});
    EXPECT_EQ(qsizetype(sim.received().size()), before);
}

// Both numbers go out, with field 3 of each "$ent:3/" line holding the number as base64 UTF-8. In
// the cache they end up on one merged contact, and each number has its own srcId.
TEST_F(ContactsRestore, TwoContactsOfOneNameSendTheNumbersOfBoth) {
    const Outcome run = restore({person(QStringLiteral("Anna"), QStringLiteral("+4930111")),
                                 person(QStringLiteral("Anna"), QStringLiteral("+4930222"))});
    EXPECT_EQ(run.result, 1);
    QStringList numbers;
    for (const QString& line : items(lines()))
        if (line.startsWith(QLatin1String("$ent:3/")))
            numbers << contactcodec::fromBase64Utf8(line.section(QLatin1Char(','), 3, 3));
    EXPECT_EQ(numbers, (QStringList{"+4930111", "+4930222"}));
    const QList<pim::_Contact> cached = db.load();
    ASSERT_EQ(cached.size(), 1);
    ASSERT_EQ(cached[0].entities.value(pim::ENTITY_PHONE).size(), 2);
    for (const pim::_Entity& e : cached[0].entities[pim::ENTITY_PHONE])
        EXPECT_FALSE(e.srcId.isEmpty()) << e.text(QStringLiteral("data1")).toStdString();
}

// A contact without a name is merged into the cache but never sent, and it is counted as not sent.
TEST_F(ContactsRestore, AContactWithoutANameIsStoredButNotSentAndCounted) {
    pim::_Contact nameless(0, QString(), QStringLiteral("+4930999"));
    nameless.entities[pim::ENTITY_PHONE] << contactrestoretest::entity({{"data1", QStringLiteral("+4930999")}});
    const Outcome run = restore({nameless});
    EXPECT_EQ(run.boxes, QStringList{QStringLiteral("IDS_SUC_TRANSFER_0_CONTACTS_TO_ANDROID<br/>"
                                                    "IDS_ANDROID_1_CONTACTS_NOT_SENT")});
    EXPECT_TRUE(sim.received().empty());
    EXPECT_EQ(db.load().size(), 1);
}

// An acknowledgement with no mappings leaves Anna's name without a phone id. Her number's batch is
// then empty, and she is reported as not sent.
TEST_F(ContactsRestore, ANameThePhoneGaveNoIdIsNotReportedAsSent) {
    SimRestoreSink sink;
    sink.answers.insert(0, "$batch:");
    serveRestore(QStringLiteral("contacts"), sink);
    const Outcome run = restore({person(QStringLiteral("Anna"), QStringLiteral("+4930123"))});
    EXPECT_EQ(run.boxes, QStringList{QStringLiteral("IDS_SUC_TRANSFER_0_CONTACTS_TO_ANDROID<br/>"
                                                    "IDS_ANDROID_1_CONTACTS_NOT_SENT")});
    EXPECT_EQ(shape(lines()), (QStringList{"batch 1", "batch 0", "bye"}));
}

// 45 names go as 20 + 20 + 5, followed by three empty batches for the other entity passes and
// "bye". The percent reaches 33 after merging and climbs to 66 over the three name batches. The
// empty batches then take it through 81 and 96 to 100. Consecutive repeats are dropped before
// comparing.
TEST_F(ContactsRestore, FortyFiveNamesGoInBatchesOfTwenty) {
    const Outcome run = restore(people(45));
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(shape(lines()),
              (QStringList{"batch 20", "batch 20", "batch 5", "batch 0", "batch 0", "batch 0", "bye"}));
    QList<int> percents;
    for (const loadertest::Step& s : run.steps)
        if (percents.isEmpty() || percents.last() != s.percent)
            percents << s.percent;
    const auto merged = std::find(percents.begin(), percents.end(), 33);
    ASSERT_NE(merged, percents.end());
    EXPECT_EQ(QList<int>(merged, percents.end()), (QList<int>{33, 47, 62, 66, 81, 96, 100}));
    EXPECT_EQ(withAndWithoutPhoneId(), std::make_pair(45, 0));
}

// ---- acknowledged batches stay ----

TEST_F(ContactsRestore, AFailureAfterTwoAcknowledgedBatchesKeepsTheirPhoneIds) {
    SimRestoreSink sink;
    sink.answers.insert(2, "$error:" + b64(QStringLiteral("phone full")));
    serveRestore(QStringLiteral("contacts"), sink);
    const Outcome run = restore(people(45));
    EXPECT_EQ(run.result, 0);
    ASSERT_EQ(run.boxes.size(), 1);
    EXPECT_TRUE(run.boxes[0].contains(QLatin1String("phone full<br/>IDS_ANDROID_45_CONTACTS_NOT_SENT")))
        << run.boxes[0].toStdString();
    EXPECT_EQ(withAndWithoutPhoneId(), std::make_pair(40, 0));  // the five the phone lacks are gone
}

// On the retry the 40 cached contacts merge and only the 5 missing names are new. Every contact's
// number, none of which reached the phone in the first run, ends up with a srcId.
TEST_F(ContactsRestore, WhatAFailedRunDidNotDeliverGoesOutOnTheNextRun) {
    // Names go in batches 0..2, numbers after them: the phone fails the
    // third names batch, so five names and every number never reached it.
    QList<pim::_Contact> contacts = people(45);
    for (int i = 0; i < contacts.size(); ++i)
        contacts[i].entities[pim::ENTITY_PHONE] << contactrestoretest::entity(
            {{"data1", QStringLiteral("+49301%1").arg(i)}, {"data2", QStringLiteral("2")}});
    SimRestoreSink failing;
    failing.answers.insert(2, "$error:" + b64(QStringLiteral("phone full")));
    serveRestore(QStringLiteral("contacts"), failing);
    ASSERT_EQ(restore(contacts).result, 0);

    serveRestore(QStringLiteral("contacts"), SimRestoreSink());
    const Outcome retry = restore(contacts);
    EXPECT_EQ(retry.boxes, QStringList{QStringLiteral("IDS_SUC_TRANSFER_5_CONTACTS_TO_ANDROID_40_MERGED")});
    int contactsSeen = 0;
    for (const pim::_Contact& c : db.load()) {
        if (!c.fullName.startsWith(QLatin1String("Person")))
            continue;
        ++contactsSeen;
        EXPECT_FALSE(c.srcId.isEmpty()) << c.fullName.toStdString();
        ASSERT_EQ(c.entities.value(pim::ENTITY_PHONE).size(), 1) << c.fullName.toStdString();
        EXPECT_FALSE(c.entities[pim::ENTITY_PHONE][0].srcId.isEmpty()) << c.fullName.toStdString();
    }
    EXPECT_EQ(contactsSeen, 45);
}

// Anna is first stored with nickname "old", then changed to "new". In the second run batch 0,
// Bob's and Anna's names, is acknowledged, and batch 1, which carries Anna's nickname, fails. The
// cache then goes back to "old". Bob keeps his phone id but has no number cached, since his number
// was never acknowledged.
TEST_F(ContactsRestore, AChangeThePhoneDidNotTakeIsPutBackInTheCache) {
    pim::_Contact anna = person(QStringLiteral("Anna"));
    anna.entities[pim::ENTITY_NICKNAME] << contactrestoretest::entity({{"data1", QStringLiteral("old")}});
    ASSERT_EQ(restore({anna}).result, 1);
    anna.entities[pim::ENTITY_NICKNAME][0].data[QStringLiteral("data1")] = QStringLiteral("new");
    // Bob's name batch is acknowledged, the batch with Anna's nickname fails.
    SimRestoreSink sink;
    sink.answers.insert(1, "$error:" + b64(QStringLiteral("phone full")));
    serveRestore(QStringLiteral("contacts"), sink);
    EXPECT_EQ(restore({person(QStringLiteral("Bob"), QStringLiteral("+4930333")), anna}).result, 0);
    const pim::_Contact cached = db.loadContact(db.findContactByFullName(QStringLiteral("Anna")));
    ASSERT_EQ(cached.entities.value(pim::ENTITY_NICKNAME).size(), 1);
    EXPECT_EQ(cached.entities[pim::ENTITY_NICKNAME][0].text(QStringLiteral("data1")), QStringLiteral("old"));
    const pim::_Contact bob = db.loadContact(db.findContactByFullName(QStringLiteral("Bob")));
    EXPECT_FALSE(bob.srcId.isEmpty());
    EXPECT_TRUE(bob.entities.value(pim::ENTITY_PHONE).isEmpty());
}

TEST_F(ContactsRestore, CancelDuringAStalledAcknowledgementKeepsTheAcknowledgedBatches) {
    SimRestoreSink sink;
    sink.stallAtBatch = 2;
    sink.stallMs = androidtest::kStallMs;
    serveRestore(QStringLiteral("contacts"), sink);
    // In this run 62 is the percent reported once the third names batch is written, and that
    // batch's acknowledgement stalls. Only the first 40 contacts stay cached.
    const Outcome run = restore(people(45), [](const Outcome& r) {
        return !r.steps.isEmpty() && r.steps.last().percent == 62;
    });
    EXPECT_TRUE(run.cancelled);
    EXPECT_EQ(run.boxes, QStringList());
    EXPECT_LT(run.cancelToEndMs, testutil::kPatienceMs);
    EXPECT_EQ(withAndWithoutPhoneId(), std::make_pair(40, 0));  // the five the phone lacks are gone
}

// The cancel at 33 comes before any acknowledgement, so every merge into the cache is undone.
TEST_F(ContactsRestore, CancelBeforeThePhoneAcknowledgedAnythingUndoesTheMerges) {
    SimRestoreSink sink;
    sink.stallAtBatch = 0;
    sink.stallMs = androidtest::kStallMs;
    serveRestore(QStringLiteral("contacts"), sink);
    const Outcome run = restore(people(45), [](const Outcome& r) {
        return !r.steps.isEmpty() && r.steps.last().percent == 33;
    });
    EXPECT_TRUE(run.cancelled);
    EXPECT_LT(run.cancelToEndMs, testutil::kPatienceMs);
    EXPECT_TRUE(db.load().isEmpty());
}

}  // namespace
