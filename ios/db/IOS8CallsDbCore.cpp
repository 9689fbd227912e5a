/*
 * Reads, counts and merges rows of the newer call store ZCALLRECORD, whose dates are seconds on
 * the Apple epoch and whose entity number is taken from Z_PRIMARYKEY at open. Merging keys each
 * call by its unique id, taken from the record or derived from an MD5 of its contents, and
 * compares digests of that id through the base cache. Inserts here leave Z_MAX alone;
 * updateMaxPrimaryKey raises it afterward, and deletion needs an open transaction.
 */
#include "IOS8CallsDbCore.h"

#include "IOSCallHistoryDb.h"
#include "core/epochtime.h"
#include "devicedb.h"

#include <QCryptographicHash>

#include <stdexcept>

IOS8CallsDbCore::IOS8CallsDbCore() = default;

IOS8CallsDbCore::~IOS8CallsDbCore() = default;

void IOS8CallsDbCore::readSchema() {
    // The entity name is matched without regard to case. The first match gives the Z_ENT that
    // every inserted row carries, and a store without one is refused.
    Sqlite3Cursor c = queryThrow("select Z_NAME, Z_ENT from Z_PRIMARYKEY");
    while (c.moveNext()) {
        if (c.getText(0).compare(QLatin1String("CallRecord"), Qt::CaseInsensitive) == 0) {
            callRecordEntity_ = c.getInt(1);
            return;
        }
    }
    throw std::runtime_error(
        QStringLiteral("%1 is no call store: it has no CallRecord entity").arg(path()).toUtf8().toStdString());
}

qint64 IOS8CallsDbCore::count(IOSCallHistoryDb*) {
    Sqlite3Cursor c = queryThrow("select count(*) from ZCALLRECORD");
    return c.moveNext() ? c.getInt64(0) : 0;
}

QList<_CallRecord> IOS8CallsDbCore::loadCalls(IOSCallHistoryDb* owner) {
    QList<_CallRecord> calls;
    Sqlite3Cursor c = queryThrow("select * from ZCALLRECORD order by ZDATE desc, Z_PK desc");
    while (c.moveNext()) {
        _CallRecord r;
        r.address = c.getText(QStringLiteral("ZADDRESS"));
        // Whole seconds in 64 bits: no wrap before 2001 or after 2038.
        r.date = epochtime::fromAppleSeconds(c.getInt64(QStringLiteral("ZDATE")));
        r.duration = c.getInt(QStringLiteral("ZDURATION"));
        r.name = c.getText(QStringLiteral("ZNAME"));
        r.read = c.getInt(QStringLiteral("ZREAD"));
        r.face_time_data = c.getBlob(QStringLiteral("ZFACE_TIME_DATA"));
        r.answered = c.getInt(QStringLiteral("ZANSWERED"));
        r.call_type = c.getInt(QStringLiteral("ZCALLTYPE"));
        r.availability = c.getInt(QStringLiteral("ZNUMBER_AVAILABILITY"));
        // The kind comes from two columns: originated gives 5, otherwise answered gives 4,
        // otherwise 8.
        r.flags = c.getInt(QStringLiteral("ZORIGINATED")) != 0 ? 5 : r.answered != 0 ? 4 : 8;
        r.device_id = c.getText(QStringLiteral("ZDEVICE_ID"));
        r.cn = c.getText(QStringLiteral("ZISO_COUNTRY_CODE"));
        r.unique_id = c.getText(QStringLiteral("ZUNIQUE_ID"));
        if (owner)
            r.person = owner->personOf(r.address);
        calls.append(r);
    }
    return calls;
}

QString IOS8CallsDbCore::uniqueIdOf(const _CallRecord& call) {
    if (!call.unique_id.isEmpty())
        return call.unique_id;
    // Without an id, one is derived: the 32 uppercase hex digits of the MD5 of call.hash(),
    // grouped 8-4-4-4-12 with hyphens into the 36 characters reserved below.
    const QByteArray hex = QCryptographicHash::hash(call.hash(), QCryptographicHash::Md5).toHex().toUpper();
    QByteArray id;
    id.reserve(36);
    id.append(hex.constData(), 8).append('-').append(hex.constData() + 8, 4).append('-');
    id.append(hex.constData() + 12, 4).append('-').append(hex.constData() + 16, 4).append('-');
    id.append(hex.constData() + 20, 12);
    return QString::fromLatin1(id);
}

AbsCallsDbCore::Digests IOS8CallsDbCore::readMergeDigests() {
    Digests digests;
    digests.reserve(qsizetype(count(nullptr)));
    // Only text can equal the bound id.
    Sqlite3Cursor c = queryThrow("select rowid, key_digest(ZUNIQUE_ID) from ZCALLRECORD where typeof(ZUNIQUE_ID)='text'");
    while (c.moveNext())
        digests.insert(quint64(c.getInt64(1)), c.getInt64(0));
    return digests;
}

qint64 IOS8CallsDbCore::mergeCalls(IOSCallHistoryDb*, const _CallRecord* call) {
    checkWritable();
    const QString uniqueId = uniqueIdOf(*call);
    // keyDigest equals the SQL key_digest that the cache was read with, so a stored row with this
    // id has the same digest.
    const quint64 digest = keyDigest(uniqueId);
    const auto stored = findStored(digest, [&](qint64 rowId) {
        // Equal digests of different ids are ruled out here by comparing the id itself.
        Sqlite3Cursor c = queryThrow(Sqlite3Sql("select 1 from ZCALLRECORD where rowid=? and ZUNIQUE_ID=?")
                                         .addInt64Param(rowId)
                                         .addTextParam(uniqueId));
        return c.moveNext();
    });
    if (stored)
        return *stored;

    // A missed call (8) stores both columns as 0, which loadCalls reads back as 8.
    const bool outgoing = call->flags == 5;
    const bool incoming = call->flags == 4;
    RowInsert row(QStringLiteral("ZCALLRECORD"));
    row.add("Z_ENT", callRecordEntity_);
    row.add("Z_OPT", 1);
    row.add("ZORIGINATED", outgoing ? 1 : 0);
    row.add("ZANSWERED", incoming ? 1 : 0);
    row.add("ZCALLTYPE", call->call_type);
    if (!call->face_time_data.isEmpty())
        row.add("ZFACE_TIME_DATA", call->face_time_data);
    row.add("ZNUMBER_AVAILABILITY", call->availability);
    row.add("ZREAD", call->read);
    row.add("ZDATE", double(devicedb::toAppleSeconds(call->date)));
    row.add("ZDURATION", double(call->duration));
    row.add("ZADDRESS", call->address.isNull() ? QStringLiteral("") : call->address);
    if (!call->device_id.isEmpty())
        row.add("ZDEVICE_ID", call->device_id);
    // The ISO code is used as given; otherwise it is looked up from the mobile country code and
    // lower-cased.
    if (!call->cn.isEmpty())
        row.add("ZISO_COUNTRY_CODE", call->cn);
    else if (!call->country_code.isEmpty())
        row.add("ZISO_COUNTRY_CODE", countryLib.findByMcc(call->country_code).sn.toLower());
    if (!call->name.isEmpty())
        row.add("ZNAME", call->name);
    row.add("ZUNIQUE_ID", uniqueId);
    // Zero means the call has no key of its own, so Z_PK is left out of the insert.
    if (call->z_pk != 0)
        row.add("Z_PK", call->z_pk);
    return insertCall(row, digest);
}

void IOS8CallsDbCore::updateMaxPrimaryKey() {
    // Z_MAX becomes the largest Z_PK now in the table, which covers rows merged above; with no
    // rows, max() is NULL and so is Z_MAX.
    executeThrow("update Z_PRIMARYKEY set Z_MAX=(select max(Z_PK) from ZCALLRECORD) where Z_NAME='CallRecord'");
}

// Matching is exact and case-sensitive: any other name, including a differently cased one, throws
// before any SQL runs.
QList<Sqlite3Row> IOS8CallsDbCore::selectAll(const QString& table) {
    // The store's own tables only: a name never reaches the statement from elsewhere.
    for (const char* known : {"ZCALLRECORD", "Z_PRIMARYKEY"})
        if (table == QLatin1String(known))
            return AbsDb::selectAll(table);
    throw std::runtime_error(QStringLiteral("%1 is no table of the call store").arg(table).toUtf8().toStdString());
}

void IOS8CallsDbCore::deleteAllCalls() {
    checkWritable();
    // Requiring a transaction lets the caller roll the whole delete back; the rollback hook then
    // marks the digest cache stale.
    if (!inTransaction())
        throw std::runtime_error("the calls of a call store are deleted only inside a transaction");
    executeThrow("delete from ZCALLRECORD");
}
