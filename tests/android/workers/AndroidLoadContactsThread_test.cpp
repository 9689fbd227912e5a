// The contacts loader against the simulated app.
#include "android/workers/AndroidLoadContactsThread.h"

#include "LoaderHarness.h"
#include "TestHelpers.h"

#include "localdb/LocalContactsDb.h"
#include "localdb/LocalDbCombineRule.h"
#include "platform/sqlite/Sqlite3Cursor.h"
#include "platform/sqlite/Sqlite3DB.h"

using loadertest::b64;
using loadertest::Outcome;
using loadertest::Step;

namespace {

// The three header lines the contacts service sends before "$count:": a version, a b64 device name
// and a uid.
const QList<QByteArray> kHeader = {"$version:12", "$device:" + b64("Sim Phone"), "$uid:sim-0001"};

// Builds a kind-1 line. The id is "1/key/key/row", followed by an empty field, the b64 first name
// and three empty fields.
QByteArray name(int key, int row, const QString& first) {
    return "$ent:1/" + QByteArray::number(key) + "/" + QByteArray::number(key) + "/" + QByteArray::number(row) +
           ",," + b64(first) + ",,,";
}
// Builds a kind-3 line with the same id layout, the label "mobile", an empty field and the b64
// number.
QByteArray phone(int key, int row, const QString& number) {
    return "$ent:3/" + QByteArray::number(key) + "/" + QByteArray::number(key) + "/" + QByteArray::number(row) +
           ",mobile,," + b64(number);
}
// Builds a kind-7 line with the same id layout and the b64 group name.
QByteArray group(int key, int row, const QString& groupName) {
    return "$ent:7/" + QByteArray::number(key) + "/" + QByteArray::number(key) + "/" + QByteArray::number(row) + "," +
           b64(groupName);
}

class ContactsLoad : public loadertest::LoaderTest {
protected:
    // The inner scope destroys the db, the form and the thread before returning, so rows() can
    // open the same cache file on its own afterwards.
    Outcome load(std::function<bool(const Outcome&)> cancelWhen = {}) {
        Outcome run;
        {
            LocalContactsDb db(cachePath(QStringLiteral("contacts.db")),
                               QSharedPointer<AbsContactCombineRule>(new LocalDbCombineRule));
            ProgressForm form(QStringLiteral("Loading"));
            AndroidLoadContactsThread thread(&db, &device, &form, nullptr);
            run = loadertest::runLoader(form, thread, std::move(cancelWhen));
        }
        return run;
    }
    // Rows of a query on the cache, columns joined by "|".
    QStringList rows(const QString& sql) {
        Sqlite3DB db;
        db.openThrow(cachePath(QStringLiteral("contacts.db")), 1);
        QStringList out;
        Sqlite3Cursor c = db.queryThrow(sql);
        while (c.moveNext()) {
            QStringList cols;
            for (int i = 0; i < c.columnCount(); ++i)
                cols << c.getText(i);
            out << cols.join(QLatin1Char('|'));
        }
        return out;
    }
};

// With nothing announced there are no progress steps, the phone receives only "$bye:", and the
// contact table exists but is empty.
TEST_F(ContactsLoad, NoContacts) {
    serve(QStringLiteral("contacts"), {kHeader, "$count:0", {}});
    const Outcome run = load();
    EXPECT_EQ(run.result, 1);
    EXPECT_TRUE(run.steps.isEmpty());
    EXPECT_EQ(received(QStringLiteral("contacts"), 1), QStringList{"$bye:"});
    EXPECT_EQ(rows("select count(*) from contact"), QStringList{"0"});
}

// Only name lines advance progress: the first batch has four lines but reports just two steps. The
// phone and email lines join the contact of the name before them. The src_id is the line's id, and
// the labels end up in data2 as 2 for mobile and 1 for home.
TEST_F(ContactsLoad, EachNameAdvancesAndTheOtherRowsJoinIt) {
    serve(QStringLiteral("contacts"),
          {kHeader,
           "$count:3",
           {{name(1, 1, "Anna"), phone(1, 2, "+1"), "$ent:4/1/1/3,home,," + b64("a@x"), name(2, 4, "Bo")},
            {name(3, 5, "Cy")}}});
    const Outcome run = load();
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.steps, (QList<Step>{{33, "Contacts: 1/3"}, {66, "Contacts: 2/3"}, {100, "Contacts: 3/3"}}));
    EXPECT_EQ(received(QStringLiteral("contacts"), 3), (QStringList{"$batch:", "$batch:", "$bye:"}));
    EXPECT_EQ(rows("select _id, src_id, full_name from contact order by _id"),
              (QStringList{"1|1/1/1/1|Anna", "2|1/2/2/4|Bo", "3|1/3/3/5|Cy"}));
    EXPECT_EQ(rows("select contact_id, type, src_id, data1, data2 from data where contact_id=1 order by _id"),
              (QStringList{"1|1|1/1/1/1|Anna|Anna", "1|3|3/1/1/2|+1|2", "1|4|4/1/1/3|a@x|1"}));
}

// The second phone line of key 7 arrives in a new batch and still joins contact 1.
TEST_F(ContactsLoad, AContactSplitOverTwoBatchesKeepsItsRows) {
    serve(QStringLiteral("contacts"),
          {kHeader, "$count:1", {{name(7, 1, "Anna"), phone(7, 2, "+1")}, {phone(7, 3, "+2")}}});
    EXPECT_EQ(load().result, 1);
    EXPECT_EQ(rows("select contact_id, src_id from data order by _id"),
              (QStringList{"1|1/7/7/1", "1|3/7/7/2", "1|3/7/7/3"}));
}

// Key 5 receives two names, and each name makes its own contact. The phone line after "B" joins
// contact 2, while the phone line before any name keeps contact_id 0.
TEST_F(ContactsLoad, RowsFollowTheLatestNameOfTheirKey) {
    serve(QStringLiteral("contacts"),
          {kHeader, "$count:2", {{phone(5, 1, "+0"), name(5, 2, "A"), name(5, 3, "B"), phone(5, 4, "+1")}}});
    EXPECT_EQ(load().result, 1);
    EXPECT_EQ(rows("select _id, full_name from contact order by _id"), (QStringList{"1|A", "2|B"}));
    // A row before any name of its key is kept, without a contact.
    EXPECT_EQ(rows("select contact_id, src_id from data where type=3 order by _id"),
              (QStringList{"0|3/5/5/1", "2|3/5/5/4"}));
}

// "Friends" and "FRIENDS" share group 1, and "Work" becomes group 2. The line with an empty group
// name still stores a data row, with an empty data1.
TEST_F(ContactsLoad, GroupsAreSharedByName) {
    serve(QStringLiteral("contacts"),
          {kHeader,
           "$count:2",
           {{name(1, 1, "A"), group(1, 2, "Friends"), name(2, 3, "B"), group(2, 4, "FRIENDS"), group(2, 5, "Work"),
             "$ent:7/2/2/6,"}}});
    EXPECT_EQ(load().result, 1);
    EXPECT_EQ(rows("select _id, name from contact_group order by _id"), (QStringList{"1|Friends", "2|Work"}));
    EXPECT_EQ(rows("select contact_id, data1 from data where type=7 order by _id"),
              (QStringList{"1|1", "2|1", "2|2", "2|"}));
}

// Lines of kind 14 and kind 0 store nothing, so only the name row reaches the data table.
TEST_F(ContactsLoad, UnknownKindsAreSkipped) {
    serve(QStringLiteral("contacts"),
          {kHeader, "$count:1", {{name(1, 1, "A"), "$ent:14/1/1/2," + b64("x"), "$ent:0/1/1/3"}}});
    EXPECT_EQ(load().result, 1);
    EXPECT_EQ(rows("select type from data"), QStringList{"1"});
}

struct FailureCase {
    const char* name;
    SimBackupDump dump;
    QString text;
};

class ContactsFailure : public ContactsLoad, public ::testing::WithParamInterface<FailureCase> {};

// When the cache file exists, the count of contact rows plus data rows must be zero.
TEST_P(ContactsFailure, TellsThePhoneAndKeepsNothing) {
    const FailureCase& c = GetParam();
    serve(QStringLiteral("contacts"), c.dump);
    const Outcome run = load();
    EXPECT_EQ(run.result, 0);
    ASSERT_EQ(run.boxes.size(), 1);
    EXPECT_TRUE(run.boxes[0].contains(c.text.toHtmlEscaped())) << run.boxes[0].toStdString();
    const QString told = QStringLiteral("$error:") + QString::fromLatin1(b64(c.text));
    EXPECT_TRUE(receivedUntil(QStringLiteral("contacts"), told).contains(told));
    if (QFile::exists(cachePath(QStringLiteral("contacts.db"))))
        EXPECT_EQ(rows("select (select count(*) from contact) + (select count(*) from data)"), QStringList{"0"});
}

// deviceBeforeVersion swaps the first two header lines. idOfThreeNumbers gives a phone line whose
// id has three parts instead of four.
INSTANTIATE_TEST_SUITE_P(
    Lines, ContactsFailure,
    ::testing::Values(
        FailureCase{"deviceBeforeVersion",
                    {{"$device:x", "$version:1"}, "$count:0", {}},
                    QStringLiteral("invalid feedback [$device:x], must be [$version:]")},
        FailureCase{"idOfThreeNumbers",
                    {kHeader, "$count:1", {{name(1, 1, "A"), "$ent:3/1/1,mobile,,"}}},
                    QStringLiteral("invalid $ent:, $ent:3/1/1,mobile,,")}),
    [](const auto& i) { return std::string(i.param.name); });

// An entity follows "$count:" without a "$batch:" first, and the box text names the commands that
// must come first.
TEST_F(ContactsLoad, EntityWhereABatchMayOpenFails) {
    sim.setService(QStringLiteral("contacts"), [](SimSession& s) {
        for (const QByteArray& l : kHeader)
            s.sendLine(l);
        s.sendLine("$count:1");
        s.sendLine(name(1, 1, "A"));
        s.readLine();
    });
    const Outcome run = load();
    ASSERT_EQ(run.boxes.size(), 1);
    const QString text = QStringLiteral("invalid command %1, must follow $end,$batch").arg(QString::fromLatin1(name(1, 1, "A")));
    EXPECT_TRUE(run.boxes[0].contains(text.toHtmlEscaped()));
}

// The phone stalls after its third line, and Cancel is pressed at "Contacts: 3/3". Names A and B
// from the first batch are gone from the cache, and the phone never receives the goodbye.
TEST_F(ContactsLoad, CancelInTheSecondBatchUndoesTheFirst) {
    SimBackupDump dump{kHeader, "$count:3", {{name(1, 1, "A"), name(2, 2, "B")}, {name(3, 3, "C"), phone(3, 4, "+1")}}};
    dump.stallAfterItems = 3;
    dump.stallMs = androidtest::kStallMs;
    serve(QStringLiteral("contacts"), dump);
    const Outcome run = load([](const Outcome& r) { return r.steps.last().text == QLatin1String("Contacts: 3/3"); });
    EXPECT_TRUE(run.cancelled);
    EXPECT_EQ(run.boxes, QStringList());
    EXPECT_LT(run.cancelToEndMs, testutil::kPatienceMs);
    EXPECT_EQ(rows("select count(*) from contact"), QStringList{"0"});
    EXPECT_FALSE(sim.receivedLines(QStringLiteral("contacts")).contains(QStringLiteral("$bye:")));
}

// The sample phone of the simulated app, served from its fixture files.
TEST_F(ContactsLoad, SamplePhone) {
    const auto sample = samplePhone(4);
    EXPECT_EQ(load().result, 1);
    EXPECT_EQ(rows("select full_name from contact order by _id"),
              (QStringList{"Anna Lind", QStringLiteral(u"Bj\u00F8rn \u00D8deg\u00E5rd"), "Dr Wei Chen"}));
    // Every data row of the sample belongs to a contact.
    EXPECT_EQ(rows("select count(*) from data where contact_id=0"), QStringList{"0"});
    EXPECT_EQ(rows("select data1 from data where type=6"), QStringList{"1980-02-29T00:00:00"});
}

}  // namespace
