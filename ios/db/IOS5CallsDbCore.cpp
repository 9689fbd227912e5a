/*
 * Reads, counts and merges rows of the older call table, translating its flags column to and from
 * the system's call kinds. readSchema fixes one of three regimes at open: an answered column, a
 * client version of 12 or more, or neither. Merging looks up candidates by the call's date in Unix
 * seconds through the base digest cache and confirms each by address before inserting a new row.
 */
#include "IOS5CallsDbCore.h"

#include "IOSCallHistoryDb.h"
#include "core/epochtime.h"
#include "devicedb.h"

namespace {

// Texts the file's columns hold as text, never as NULL.
QString nonNull(const QString& s) { return s.isNull() ? QStringLiteral("") : s; }

}  // namespace

IOS5CallsDbCore::IOS5CallsDbCore() = default;

IOS5CallsDbCore::~IOS5CallsDbCore() = default;

void IOS5CallsDbCore::readSchema() {
    columns = tbInfo(QStringLiteral("call"));
    if (columns.isEmpty())
        throw std::runtime_error(QStringLiteral("%1 has no table call").arg(path()).toUtf8().toStdString());
    hasAnswered = hasColumn("answered");
    hasRead = hasColumn("read");
    hasAssisted = hasColumn("assisted");
    hasOriginalAddress = hasColumn("originalAddress");
    hasFaceTimeData = hasColumn("face_time_data");
    // Reset before reading, so a file without the property gets the oldest mapping rather than a
    // version left from a file this object opened earlier.
    clientVersion_ = 0;
    if (tableExists(QStringLiteral("_SqliteDatabaseProperties"))) {
        Sqlite3Cursor c = queryThrow("select value from _SqliteDatabaseProperties where key='_ClientVersion'");
        if (c.moveNext())
            clientVersion_ = c.getInt(0);
    }
}

int IOS5CallsDbCore::callType(int flags, int answered) const {
    // Example with an answered column: flags 0 with answered 1 gives 4, flags 0 with answered 0
    // gives 8, flags 9 gives 5, and anything else gives 0.
    if (answeredColumn()) {
        if (flags == 0)
            return answered != 0 ? 4 : 8;
        return flags == 9 ? 5 : 0;
    }
    // Client version 12 or later: flags 0 is incoming, 9 is outgoing and every other value is
    // missed.
    if (clientVersion_ >= 12) {
        if (flags == 0)
            return 4;
        return flags == 9 ? 5 : 8;
    }
    // The oldest files store the kind itself; values other than 4, 5 and 8 become 0.
    return flags == 4 || flags == 5 || flags == 8 ? flags : 0;
}

int IOS5CallsDbCore::callFlags(int kind, int* answered) const {
    // Inverse of callType for each regime; answered is set only here, and is 0 only for a missed
    // call.
    if (answeredColumn()) {
        *answered = kind == 8 ? 0 : 1;
        switch (kind) {
        case 4:
        case 8: return 0;
        case 5: return 9;
        default: return 0x170000;
        }
    }
    // Example: kind 8 is written as 0x11, which callType reads back as 8 because it is neither 0
    // nor 9.
    if (clientVersion_ >= 12)
        return kind == 5 ? 9 : kind == 8 ? 0x11 : 0;
    return kind == 4 || kind == 5 || kind == 8 ? kind : 0;
}

qint64 IOS5CallsDbCore::count(IOSCallHistoryDb*) {
    Sqlite3Cursor c = queryThrow("select count(*) from call");
    return c.moveNext() ? c.getInt64(0) : 0;
}

QList<_CallRecord> IOS5CallsDbCore::loadCalls(IOSCallHistoryDb* owner) {
    QList<_CallRecord> calls;
    Sqlite3Cursor c = queryThrow("select * from call order by date desc, ROWID desc");
    // Older files lack some columns: those keep the record's defaults.
    const auto text = [&](const char* name, QString& field) {
        if (hasColumn(name))
            field = c.getText(QString::fromLatin1(name));
    };
    const auto integer = [&](const char* name, qint32& field) {
        if (hasColumn(name))
            field = c.getInt(QString::fromLatin1(name));
    };
    while (c.moveNext()) {
        _CallRecord r;
        text("address", r.address);
        r.date = epochtime::fromUnixSeconds(c.getInt64(QStringLiteral("date")));
        integer("duration", r.duration);
        text("name", r.name);
        text("country_code", r.country_code);
        text("network_code", r.network_code);
        integer("read", r.read);
        integer("assisted", r.assisted);
        if (hasColumn("face_time_data"))
            r.face_time_data = c.getBlob(QStringLiteral("face_time_data"));
        text("originalAddress", r.originalAddress);
        integer("answered", r.answered);
        // Runs after answered is read, since callType needs it in the answered-column regime.
        r.flags = callType(c.getInt(QStringLiteral("flags")), r.answered);
        if (owner)
            r.person = owner->personOf(r.address);
        calls.append(r);
    }
    return calls;
}

// The digest of a call is its date: reading it costs no text, and the address is checked per candidate.
AbsCallsDbCore::Digests IOS5CallsDbCore::readMergeDigests() {
    Digests digests;
    digests.reserve(qsizetype(count(nullptr)));
    Sqlite3Cursor c = queryThrow("select ROWID, date from call");
    while (c.moveNext()) {
        const QVariant date = c.value(1);
        if (date.typeId() == QMetaType::LongLong)  // only integers can equal the bound date
            digests.insert(quint64(date.toLongLong()), c.getInt64(0));
    }
    return digests;
}

qint64 IOS5CallsDbCore::mergeCalls(IOSCallHistoryDb* owner, const _CallRecord* call) {
    checkWritable();
    // The date in whole Unix seconds is both the stored value and, cast to unsigned, the digest
    // that readMergeDigests keys rows by.
    const qint64 date = devicedb::toUnixSeconds(call->date);
    const auto stored = findStored(quint64(date), [&](qint64 rowId) {
        // A candidate only shares the second; it is the same call only when its address matches as
        // well.
        Sqlite3Cursor c = queryThrow(Sqlite3Sql("select 1 from call where ROWID=? and date=? and address=?")
                                         .addInt64Param(rowId)
                                         .addInt64Param(date)
                                         .addTextParam(call->address));
        return c.moveNext();
    });
    if (stored)
        return *stored;

    RowInsert row(QStringLiteral("call"));
    row.add("address", nonNull(call->address));
    row.add("date", date);
    row.add("duration", call->duration);
    // Stays 1 unless the answered-column regime sets it, and is written only in that regime.
    int answered = 1;
    row.add("flags", callFlags(call->flags, &answered));
    row.add("id", owner ? owner->contactIdByNumber(call->address, -1) : qint64(-1));
    row.add("name", nonNull(call->name));
    // A stored code is used as it is; otherwise the country is looked up by cn and the first
    // comma-separated mobile code is taken, so "310, 311" gives "310".
    if (!call->country_code.isEmpty())
        row.add("country_code", call->country_code);
    else if (!call->cn.isEmpty())  // one mobile country code, also for a country that has several
        row.add("country_code", countryLib.findByCode(call->cn).mmc.section(QLatin1Char(','), 0, 0).trimmed());
    row.add("network_code", nonNull(call->network_code));
    // Optional columns are written only where readSchema found them, so an insert into an older
    // file names no missing column.
    if (hasRead)
        row.add("read", call->read);
    if (hasAssisted)
        row.add("assisted", call->assisted);
    if (hasOriginalAddress)
        row.add("originalAddress", nonNull(call->originalAddress));
    if (hasFaceTimeData && !call->face_time_data.isEmpty())
        row.add("face_time_data", call->face_time_data);
    if (answeredColumn())
        row.add("answered", answered);
    // Digest and date agree, so the new row joins the cache without a reread.
    return insertCall(row, quint64(date));
}
