#include "IOS5CallsDbCore.h"

#include "IOSCallHistoryDb.h"
#include "devicedb.h"
#include "platform/sqlite/Sqlite3Row.h"

namespace {

QString mergeKey(qint64 date, const QString& address) {
    return QString::number(date) + QLatin1Char('\x1f') + address;
}

// Texts the file's columns hold as text, never as NULL.
QString nonNull(const QString& s) { return s.isNull() ? QStringLiteral("") : s; }

}  // namespace

IOS5CallsDbCore::IOS5CallsDbCore() = default;

IOS5CallsDbCore::~IOS5CallsDbCore() = default;

void IOS5CallsDbCore::readSchema() {
    columns = tbInfo(QStringLiteral("call"));
    if (columns.isEmpty())
        throw std::runtime_error(QStringLiteral("%1 has no table call").arg(path()).toUtf8().toStdString());
    clientVersion_ = 0;
    if (tableExists(QStringLiteral("_SqliteDatabaseProperties"))) {
        Sqlite3Cursor c = queryThrow("select value from _SqliteDatabaseProperties where key='_ClientVersion'");
        if (c.moveNext())
            clientVersion_ = c.getInt(0);
    }
}

int IOS5CallsDbCore::callType(int flags, int answered) const {
    if (answeredColumn()) {
        if (flags == 0)
            return answered != 0 ? 4 : 8;
        return flags == 9 ? 5 : 0;
    }
    if (clientVersion_ >= 12) {
        if (flags == 0)
            return 4;
        return flags == 9 ? 5 : 8;
    }
    return flags == 4 || flags == 5 || flags == 8 ? flags : 0;
}

int IOS5CallsDbCore::callFlags(int kind, int* answered) const {
    if (answeredColumn()) {
        *answered = kind == 8 ? 0 : 1;
        switch (kind) {
        case 4:
        case 8: return 0;
        case 5: return 9;
        default: return 0x170000;
        }
    }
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
        r.date = devicedb::fromUnixSeconds(c.getInt64(QStringLiteral("date")));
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
        r.flags = callType(c.getInt(QStringLiteral("flags")), r.answered);
        if (owner)
            r.person = owner->personOf(r.address);
        calls.append(r);
    }
    return calls;
}

QHash<QString, qint64> IOS5CallsDbCore::readMergeKeys() {
    QHash<QString, qint64> keys;
    Sqlite3Cursor c = queryThrow("select ROWID, date, address from call order by ROWID desc");
    while (c.moveNext()) {
        // Only integer dates and text addresses can equal the bound values.
        const QVariant date = c.value(1);
        const QVariant address = c.value(2);
        if (date.typeId() != QMetaType::LongLong || address.typeId() != QMetaType::QString)
            continue;
        keys.insert(mergeKey(date.toLongLong(), address.toString()), c.getInt64(0));  // lower row ids come later
    }
    return keys;
}

qint64 IOS5CallsDbCore::mergeCalls(IOSCallHistoryDb* owner, const _CallRecord* call) {
    checkWritable();
    const qint64 date = devicedb::toUnixSeconds(call->date);
    const QString key = mergeKey(date, call->address);
    if (const auto stored = findMergeKey(key))
        return *stored;

    Sqlite3Row row;
    row[QStringLiteral("address")] = nonNull(call->address);
    row[QStringLiteral("date")] = date;
    row[QStringLiteral("duration")] = call->duration;
    int answered = 1;
    row[QStringLiteral("flags")] = callFlags(call->flags, &answered);
    row[QStringLiteral("id")] = owner ? owner->contactIdByNumber(call->address, -1) : qint64(-1);
    row[QStringLiteral("name")] = nonNull(call->name);
    if (!call->country_code.isEmpty())
        row[QStringLiteral("country_code")] = call->country_code;
    else if (!call->cn.isEmpty())  // one mobile country code, also for a country that has several
        row[QStringLiteral("country_code")] = countryLib.findByCode(call->cn).mmc.section(QLatin1Char(','), 0, 0).trimmed();
    row[QStringLiteral("network_code")] = nonNull(call->network_code);
    if (hasColumn("read"))
        row[QStringLiteral("read")] = call->read;
    if (hasColumn("assisted"))
        row[QStringLiteral("assisted")] = call->assisted;
    if (hasColumn("originalAddress"))
        row[QStringLiteral("originalAddress")] = nonNull(call->originalAddress);
    if (hasColumn("face_time_data") && !call->face_time_data.isEmpty())
        row[QStringLiteral("face_time_data")] = call->face_time_data;
    if (answeredColumn())
        row[QStringLiteral("answered")] = answered;
    return insertCall(row.insertSql(QStringLiteral("call")), key);
}
