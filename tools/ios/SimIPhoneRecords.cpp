/*
 * Builds the sample's synchronised records as one property list and writes it as XML to the
 * records file. The helpers turn literals into CFType values: text, ISO dates, and one-id arrays
 * that link a record to another by its id. record() makes one dictionary per record. batch()
 * gathers records by id into a dictionary and wraps it in a one-element array, so each data class
 * maps to a list of batches. write() fills one dictionary keyed by class name and serialises it
 * once at the end.
 */
#include "SimIPhoneRecords.h"

#include "SimIPhone.h"
#include "SimIPhoneSample.h"
#include "ios/device/CFType.h"
#include "samplefiles.h"

#include <QDateTime>

#include <initializer_list>
#include <utility>

namespace simiphonerecords {

namespace {

using Fields = std::initializer_list<std::pair<const char*, CFType>>;

CFType str(const char* text) { return CFType::fromString(QString::fromUtf8(text)); }
// Parsed with Qt::ISODate; the trailing Z on every literal here makes each time UTC.
CFType date(const char* iso) { return CFType::fromDateTime(QDateTime::fromString(QLatin1String(iso), Qt::ISODate)); }
// Links are arrays of ids even when only one record is linked, as with a phone number's contact,
// an event's calendar or a bookmark's parent.
CFType ids(const char* id) {
    CFType a = CFType::newArray();
    a.append(str(id));
    return a;
}

// One record; an empty entity leaves the entity name out (calendars go by their ids).
CFType record(const char* entity, Fields fields) {
    CFType r = CFType::newDictionary();
    // Only the first character is tested, so an empty entity skips the entity-name key; the
    // calendar record 1/1 relies on this.
    if (*entity)
        r.set(QStringLiteral("com.apple.syncservices.RecordEntityName"), str(entity));
    for (const auto& [key, value] : fields)
        r.set(QString::fromUtf8(key), value);
    return r;
}

// One batch of records by id, in the order given.
CFType batch(std::initializer_list<std::pair<const char*, CFType>> records) {
    CFType b = CFType::newDictionary();
    for (const auto& [id, r] : records)
        b.set(QString::fromLatin1(id), r);
    // Each class gets a single batch: the result is an array holding just this one dictionary.
    CFType batches = CFType::newArray();
    batches.append(b);
    return batches;
}

}  // namespace

void write(const QDir& deviceFolder) {
    CFType classes = CFType::newDictionary();
    // The phone numbers are the sample's shared and own numbers, so these contacts match senders
    // in sms.db; p1 and e1 point to c1, and p2 points to c2.
    classes.set(QStringLiteral("com.apple.Contacts"),
                batch({{"c1", record("com.apple.contacts.Contact", {{"first name", str("Anna")}, {"last name", str("Lind")}})},
                       {"c2", record("com.apple.contacts.Contact", {{"first name", str("Wei")}, {"last name", str("Chen")},
                                                                     {"company name", str("Quillobarte")}})},
                       {"p1", record("com.apple.contacts.Phone Number", {{"value", str(simiphonesample::kSharedNumber)},
                                                                         {"type", str("mobile")},
                                                                         {"contact", ids("c1")}})},
                       {"p2", record("com.apple.contacts.Phone Number", {{"value", str(simiphonesample::kOwnNumber)},
                                                                         {"type", str("work")},
                                                                         {"contact", ids("c2")}})},
                       {"e1", record("com.apple.contacts.Email Address",
                                     {{"value", str("anna@example.org")}, {"type", str("home")}, {"contact", ids("c1")}})}}));
    // Both events name calendar 1/1 through ids(), the same id the calendar record is stored under
    // in this batch.
    classes.set(QStringLiteral("com.apple.Calendars"),
                batch({{"1/1", record("", {{"title", str("Home")}})},
                       {"2/1", record("com.apple.calendars.Event",
                                      {{"calendar", ids("1/1")}, {"summary", str("Dentist")},
                                       {"start date", date("2013-01-08T09:00:00Z")},
                                       {"end date", date("2013-01-08T10:00:00Z")}, {"location", str("Main Street 4")}})},
                       {"2/2", record("com.apple.calendars.Event",
                                      {{"calendar", ids("1/1")}, {"summary", str("Book club")},
                                       {"start date", date("2013-01-10T18:00:00Z")},
                                       {"end date", date("2013-01-10T20:00:00Z")}})}}));
    classes.set(QStringLiteral("com.apple.Notes"),
                batch({{"Note/1", record("com.apple.notes.Note",
                                         {{"subject", str("Packing list")}, {"content", str("Passport<br>Charger<br>Umbrella")},
                                          {"dateCreated", date("2013-01-05T08:00:00Z")},
                                          {"dateModified", date("2013-01-07T21:15:00Z")}})},
                       {"Note/2", record("com.apple.notes.Note",
                                         {{"subject", str("Gift ideas")}, {"content", str("A book for Anna")},
                                          {"dateCreated", date("2013-01-06T19:30:00Z")},
                                          {"dateModified", date("2013-01-06T19:30:00Z")}})}}));
    // b1 sits in folder f1 through its parent link; b2 has no parent field, so it stays at the top
    // level.
    classes.set(QStringLiteral("com.apple.Bookmarks"),
                batch({{"f1", record("com.apple.bookmarks.Folder", {{"name", str("Travel")}})},
                       {"b1", record("com.apple.bookmarks.Bookmark",
                                     {{"name", str("Timetables")}, {"url", str("https://transit.example/")},
                                      {"parent", ids("f1")}})},
                       {"b2", record("com.apple.bookmarks.Bookmark",
                                     {{"name", str("Quillobarte")}, {"url", str("https://quillobarte.invalid/")}})}}));
    // All four classes go into one XML property list at the path SimIPhone::kSyncRecordsFile names
    // below deviceFolder.
    samplefiles::writeFile(deviceFolder.filePath(QLatin1String(SimIPhone::kSyncRecordsFile)),
                           classes.toPlistData(CFType::XmlFormat));
}

}  // namespace simiphonerecords
