#include "IOS8CallsDbCore.h"

#include "IOSCallHistoryDb.h"
#include "devicedb.h"
#include "platform/sqlite/Sqlite3Row.h"

#include <QCryptographicHash>

#include <stdexcept>

IOS8CallsDbCore::IOS8CallsDbCore() = default;

IOS8CallsDbCore::~IOS8CallsDbCore() = default;

void IOS8CallsDbCore::readSchema() {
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
        r.date = devicedb::fromAppleSeconds(c.getInt64(QStringLiteral("ZDATE")));
        r.duration = c.getInt(QStringLiteral("ZDURATION"));
        r.name = c.getText(QStringLiteral("ZNAME"));
        r.read = c.getInt(QStringLiteral("ZREAD"));
        r.face_time_data = c.getBlob(QStringLiteral("ZFACE_TIME_DATA"));
        r.answered = c.getInt(QStringLiteral("ZANSWERED"));
        r.call_type = c.getInt(QStringLiteral("ZCALLTYPE"));
        r.availability = c.getInt(QStringLiteral("ZNUMBER_AVAILABILITY"));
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
    const QString hex =
        QString::fromLatin1(QCryptographicHash::hash(call.hash(), QCryptographicHash::Md5).toHex().toUpper());
    return QStringLiteral("%1-%2-%3-%4-%5")
        .arg(hex.mid(0, 8), hex.mid(8, 4), hex.mid(12, 4), hex.mid(16, 4), hex.mid(20, 12));
}

QHash<QString, qint64> IOS8CallsDbCore::readMergeKeys() {
    QHash<QString, qint64> keys;
    Sqlite3Cursor c = queryThrow("select rowid, ZUNIQUE_ID from ZCALLRECORD order by rowid desc");
    while (c.moveNext()) {
        const QVariant id = c.value(1);
        if (id.typeId() == QMetaType::QString)
            keys.insert(id.toString(), c.getInt64(0));  // lower row ids come later
    }
    return keys;
}

qint64 IOS8CallsDbCore::mergeCalls(IOSCallHistoryDb*, const _CallRecord* call) {
    checkWritable();
    const QString uniqueId = uniqueIdOf(*call);
    if (const auto stored = findMergeKey(uniqueId))
        return *stored;

    const bool outgoing = call->flags == 5;
    const bool incoming = call->flags == 4;
    Sqlite3Row row;
    row[QStringLiteral("Z_ENT")] = callRecordEntity_;
    row[QStringLiteral("Z_OPT")] = 1;
    row[QStringLiteral("ZORIGINATED")] = outgoing ? 1 : 0;
    row[QStringLiteral("ZANSWERED")] = incoming ? 1 : 0;
    row[QStringLiteral("ZCALLTYPE")] = call->call_type;
    if (!call->face_time_data.isEmpty())
        row[QStringLiteral("ZFACE_TIME_DATA")] = call->face_time_data;
    row[QStringLiteral("ZNUMBER_AVAILABILITY")] = call->availability;
    row[QStringLiteral("ZREAD")] = call->read;
    row[QStringLiteral("ZDATE")] = double(devicedb::toAppleSeconds(call->date));
    row[QStringLiteral("ZDURATION")] = double(call->duration);
    row[QStringLiteral("ZADDRESS")] = call->address.isNull() ? QStringLiteral("") : call->address;
    if (!call->device_id.isEmpty())
        row[QStringLiteral("ZDEVICE_ID")] = call->device_id;
    if (!call->cn.isEmpty())
        row[QStringLiteral("ZISO_COUNTRY_CODE")] = call->cn;
    else if (!call->country_code.isEmpty())
        row[QStringLiteral("ZISO_COUNTRY_CODE")] = countryLib.findByMcc(call->country_code).sn.toLower();
    if (!call->name.isEmpty())
        row[QStringLiteral("ZNAME")] = call->name;
    row[QStringLiteral("ZUNIQUE_ID")] = uniqueId;
    if (call->z_pk != 0)
        row[QStringLiteral("Z_PK")] = call->z_pk;
    return insertCall(row.insertSql(QStringLiteral("ZCALLRECORD")), uniqueId);
}

void IOS8CallsDbCore::updateMaxPrimaryKey() {
    executeThrow("update Z_PRIMARYKEY set Z_MAX=(select max(Z_PK) from ZCALLRECORD) where Z_NAME='CallRecord'");
}

void IOS8CallsDbCore::deleteAllCalls() {
    checkWritable();
    if (!inTransaction())
        throw std::runtime_error("the calls of a call store are deleted only inside a transaction");
    executeThrow("delete from ZCALLRECORD");
}
