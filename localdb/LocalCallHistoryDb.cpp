#include "LocalCallHistoryDb.h"

#include "localdbtime.h"


namespace {

struct AddedColumn {
    const char* name;
    const char* statement;
};

// Columns the newer device generation needs, in the order they are added.
const AddedColumn kUpgrade[] = {
    {"name", "ALTER TABLE call ADD COLUMN name TEXT;"},
    {"country_code", "ALTER TABLE call ADD COLUMN country_code TEXT;"},
    {"network_code", "ALTER TABLE call ADD COLUMN network_code TEXT;"},
    {"read", "ALTER TABLE call ADD COLUMN read INTEGER;"},
    {"assisted", "ALTER TABLE call ADD COLUMN assisted INTEGER;"},
    {"face_time_data", "ALTER TABLE call ADD COLUMN face_time_data BLOB;"},
    {"originalAddress", "ALTER TABLE call ADD COLUMN originalAddress TEXT;"},
    {"answered", "ALTER TABLE call ADD COLUMN answered INTEGER DEFAULT '1';"},
    {"call_type", "ALTER TABLE call ADD COLUMN call_type INTEGER DEFAULT 1;"},
    {"availability", "ALTER TABLE call ADD COLUMN availability INTEGER DEFAULT 0;"},
    {"device_id", "ALTER TABLE call ADD COLUMN device_id TEXT;"},
    {"cn", "ALTER TABLE call ADD COLUMN cn TEXT;"},
    {"unique_id", "ALTER TABLE call ADD COLUMN unique_id TEXT;"},
};

}  // namespace

LocalCallHistoryDb::LocalCallHistoryDb(const QString& path) : AbsLocalDb(path) {}

LocalCallHistoryDb::~LocalCallHistoryDb() = default;

void LocalCallHistoryDb::open() {
    if (db.isOpen())
        return;
    openOrCreate(QStringLiteral(":/res/local_callhistory_db.sql"), [this] {
        columns = db.tbInfo(QStringLiteral("call"));
        for (const AddedColumn& col : kUpgrade) {
            if (!columns.contains(QString::fromLatin1(col.name)))
                db.executeThrow(col.statement);
        }
    });
}

qint64 LocalCallHistoryDb::count() noexcept { return countRows("select count(*) from call"); }

qint64 LocalCallHistoryDb::insertCall(const _CallRecord& call) {
    ensureOpen();
    const QString key = QString::fromLatin1(call.hash());
    Sqlite3Cursor c = db.queryThrow(Sqlite3Sql("select _id from call where hash=?").addTextParam(key));
    if (c.moveNext())
        return c.getInt64(0);
    Sqlite3Sql insert(
        "insert into call(address,date,duration,flags,person,hash,name,country_code,network_code,read,assisted,"
        "face_time_data,originalAddress,answered,call_type,availability,device_id,cn,unique_id)"
        " values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    insert.addTextParam(call.address);
    localdbtime::bindSeconds(insert, call.date);
    insert.addIntParam(call.duration).addIntParam(call.flags).addTextParam(call.person).addTextParam(key);
    insert.addTextParam(call.name).addTextParam(call.country_code).addTextParam(call.network_code);
    insert.addIntParam(call.read).addIntParam(call.assisted).addBlobParam(call.face_time_data);
    insert.addTextParam(call.originalAddress).addIntParam(call.answered).addIntParam(call.call_type);
    insert.addIntParam(call.availability).addTextParam(call.device_id).addTextParam(call.cn).addTextParam(call.unique_id);
    c = Sqlite3Cursor();
    db.executeThrow(insert);
    return db.lastInsertId();
}

QList<_CallRecord> LocalCallHistoryDb::load() {
    ensureOpen();
    QList<_CallRecord> calls;
    Sqlite3Cursor c = db.queryThrow("select * from call order by date desc");
    while (c.moveNext()) {
        _CallRecord r;
        r.id = c.getInt64(QStringLiteral("_id"));
        r.address = c.getText(QStringLiteral("address"));
        r.date = localdbtime::readSeconds(c, QStringLiteral("date"));
        r.duration = c.getInt(QStringLiteral("duration"));
        const int flags = c.getInt(QStringLiteral("flags"));
        r.flags = (flags == 4 || flags == 5 || flags == 8) ? flags : 0;
        r.person = c.getText(QStringLiteral("person"));
        r.name = c.getText(QStringLiteral("name"));
        r.country_code = c.getText(QStringLiteral("country_code"));
        r.network_code = c.getText(QStringLiteral("network_code"));
        r.read = c.getInt(QStringLiteral("read"));
        r.assisted = c.getInt(QStringLiteral("assisted"));
        r.face_time_data = c.getBlob(QStringLiteral("face_time_data"));
        r.originalAddress = c.getText(QStringLiteral("originalAddress"));
        r.answered = c.getInt(QStringLiteral("answered"));
        r.call_type = c.getInt(QStringLiteral("call_type"));
        r.availability = c.getInt(QStringLiteral("availability"));
        r.device_id = c.getText(QStringLiteral("device_id"));
        r.cn = c.getText(QStringLiteral("cn"));
        r.unique_id = c.getText(QStringLiteral("unique_id"));
        calls.append(r);
    }
    return calls;
}

void LocalCallHistoryDb::deleteCall(qint64 id) {
    ensureOpen();
    db.executeThrow(Sqlite3Sql("delete from call where _id=?").addInt64Param(id));
}
