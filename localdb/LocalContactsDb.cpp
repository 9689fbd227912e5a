#include "LocalContactsDb.h"

#include "platform/sqlite/TransactionGuard.h"

#include <QDebug>
#include <QFile>

#include <algorithm>
#include <stdexcept>
#include <array>

namespace {

const QString kData15 = QStringLiteral("data15");
const QString kData4 = QStringLiteral("data4");

QStringList dataKeys(std::initializer_list<int> numbers) {
    QStringList out;
    for (int n : numbers)
        out << QStringLiteral("data%1").arg(n);
    return out;
}


// The numbers of columnSet(kind): 7 for "data7".
const QList<int>& columnNumbers(int kind) {
    static const std::array<QList<int>, 14> numbers = [] {
        std::array<QList<int>, 14> n;
        for (int k = 1; k <= 13; ++k)
            for (const QString& col : LocalContactsDb::columnSet(k))
                n[size_t(k)] << QStringView(col).mid(4).toInt();
        return n;
    }();
    static const QList<int> none;
    return kind >= 1 && kind <= 13 ? numbers[size_t(kind)] : none;
}

bool contactFullNameLessThan(const pim::_Contact& a, const pim::_Contact& b) { return a.fullName < b.fullName; }

}  // namespace

LocalContactsDb::LocalContactsDb(const QString& path, QSharedPointer<AbsContactCombineRule> rule)
    : AbsLocalDb(path), combineRule(std::move(rule)) {}

LocalContactsDb::~LocalContactsDb() = default;

const QStringList& LocalContactsDb::columnSet(int kind) {
    static const std::array<QStringList, 14> sets = [] {
        std::array<QStringList, 14> s;
        s[1] = dataKeys({1, 2, 3, 4, 5, 6, 7, 8});
        s[2] = dataKeys({4, 15});
        s[3] = s[4] = s[5] = s[6] = s[11] = s[13] = dataKeys({1, 2, 3});
        s[7] = dataKeys({1, 2});
        s[8] = dataKeys({1, 2, 3, 5, 6});
        s[9] = dataKeys({1});
        s[10] = dataKeys({1, 2, 3, 4, 5, 6, 7, 9});
        s[12] = dataKeys({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
        return s;
    }();
    static const QStringList none;
    return kind >= 1 && kind <= 13 ? sets[size_t(kind)] : none;
}

void LocalContactsDb::open() {
    openOrCreate(QStringLiteral(":/res/local_contacts_db.sql"));
    // The look-up by full name compares ASCII letters in any case; only an
    // index in that collation serves it (older files gain it here). Only a
    // speed-up: a file that cannot take it (read-only) is read without it.
    try {
        db.executeThrow("CREATE INDEX IF NOT EXISTS index_contacts_full_name_nocase ON contact (full_name COLLATE NOCASE)");
    } catch (const std::exception& e) {
        qWarning() << "no full-name index on" << path << ":" << e.what();
    }
}

void LocalContactsDb::createDatabase() {
    db.close();
    openOrCreate(QStringLiteral(":/res/local_contacts_db.sql"));
}

void LocalContactsDb::discardDatabase() {
    db.close();
    QFile::remove(path);
}

qint64 LocalContactsDb::count() noexcept { return countRows("select count(*) from contact"); }

void LocalContactsDb::readEntity(const Sqlite3Cursor& c, int kind, pim::_Entity& entity) const {
    for (const QString& col : columnSet(kind)) {
        if (col == kData15)
            entity.data.insert(col, c.getBlob(col));
        else
            entity.data.insert(col, c.getText(col));
    }
}

QList<pim::_Contact> LocalContactsDb::load() {
    ensureOpen();
    // The columns are named in the statement so that every value is read by
    // position: one pass over tens of thousands of rows.
    enum { Id, Type, ContactId, SrcId, Data1 };  // data1..data15 follow Data1; then full_name, csrc_id
    const int fullNameCol = Data1 + 15;
    const int contactSrcCol = fullNameCol + 1;
    QString columns = QStringLiteral("d._id,d.type,d.contact_id,d.src_id");
    for (int i = 1; i <= 15; ++i)
        columns += QStringLiteral(",d.data%1").arg(i);
    Sqlite3Cursor c = db.queryThrow(QStringLiteral("select %1,c.full_name,c.src_id as csrc_id from data as d inner join"
                                                   " contact as c on d.contact_id=c._id order by contact_id asc")
                                        .arg(columns));
    QList<pim::_Contact> result;
    pim::_Contact current;
    while (c.moveNext()) {
        const qint64 contactId = c.getInt64(ContactId);
        if (contactId != current.id) {
            if (current.id != 0)
                result.append(current);
            current = pim::_Contact(contactId, c.getText(contactSrcCol), c.getText(fullNameCol));
        }
        const int kind = c.getInt(Type);
        pim::_Entity e(c.getInt64(Id), c.getText(SrcId));
        const QStringList& cols = columnSet(kind);
        const QList<int>& numbers = columnNumbers(kind);
        for (qsizetype i = 0; i < cols.size(); ++i) {
            if (numbers[i] == 15)
                e.data.insert(cols[i], c.getBlob(Data1 + 14));
            else
                e.data.insert(cols[i], c.getText(Data1 + numbers[i] - 1));
        }
        current.entities[kind].append(e);
    }
    if (current.id != 0)
        result.append(current);
    std::sort(result.begin(), result.end(), contactFullNameLessThan);
    return result;
}

pim::_Contact LocalContactsDb::loadContact(qint64 id) {
    ensureOpen();
    Sqlite3Sql sql("select * from contact where _id=?");
    sql.addInt64Param(id);
    Sqlite3Cursor c = db.queryThrow(sql);
    if (!c.moveNext())
        return pim::_Contact();
    pim::_Contact contact(c.getInt64(QStringLiteral("_id")), c.getText(QStringLiteral("src_id")),
                          c.getText(QStringLiteral("full_name")));
    Sqlite3Sql dataSql("select * from data where contact_id=?");
    dataSql.addInt64Param(id);
    Sqlite3Cursor d = db.queryThrow(dataSql);
    while (d.moveNext()) {
        const int kind = d.getInt(QStringLiteral("type"));
        pim::_Entity e(d.getInt64(QStringLiteral("_id")), d.getText(QStringLiteral("src_id")));
        readEntity(d, kind, e);
        contact.entities[kind].append(e);
    }
    return contact;
}

qint64 LocalContactsDb::findContactByFullName(const QString& name) {
    ensureOpen();
    // The match of LIKE on the escaped name, but not LIKE: SQLite prepares a
    // statement whose LIKE pattern is a parameter anew at every new value.
    Sqlite3Sql sql("select _id,src_id from contact where full_name = ? collate nocase limit 1");
    sql.addTextParam(name);
    Sqlite3Cursor c = db.queryThrow(sql);
    return c.moveNext() ? c.getInt64(0) : 0;
}

QList<pim::_Group> LocalContactsDb::loadGroups() {
    ensureOpen();
    QList<pim::_Group> groups;
    Sqlite3Cursor c = db.queryThrow("select * from contact_group order by name asc");
    while (c.moveNext()) {
        pim::_Group g;
        g.id = c.getInt64(QStringLiteral("_id"));
        g.name = c.getText(QStringLiteral("name"));
        groups.append(g);
    }
    return groups;
}

void LocalContactsDb::insertContact(pim::_Contact& contact) {
    ensureOpen();
    Sqlite3Sql sql("insert into contact(src_id,full_name) values(?,?)");
    sql.addTextParam(contact.srcId).addTextParam(contact.fullName);
    db.executeThrow(sql);
    contact.id = db.lastInsertId();
}

void LocalContactsDb::insertData(qint64 contactId, int kind, pim::_Entity& entity) {
    ensureOpen();
    const QStringList& cols = columnSet(kind);
    if (cols.isEmpty())
        throw std::runtime_error(QStringLiteral("cannot store a contact row of unknown kind %1").arg(kind).toUtf8().toStdString());
    Sqlite3Sql sql(QStringLiteral("insert into data(contact_id,type,src_id,%1) values(?,?,?%2)")
                       .arg(cols.join(QLatin1Char(',')), QStringLiteral(",?").repeated(cols.size())));
    sql.addInt64Param(contactId).addIntParam(kind).addTextParam(entity.srcId);
    for (const QString& col : cols) {
        if (col == kData15) {
            sql.addBlobParam(entity.data.value(kData15).toByteArray());
        } else if (kind == pim::ENTITY_PHOTO && col == kData4) {
            const QString hash = pim::photoHash(entity);
            entity.data.insert(kData4, hash);
            sql.addTextParam(hash);
        } else {
            if (!entity.data.contains(col))
                entity.data.insert(col, QString());
            sql.addTextParam(entity.data.value(col).toString());
        }
    }
    if (kind == pim::ENTITY_PHOTO && !entity.data.contains(kData15))
        entity.data.insert(kData15, QByteArray());
    db.executeThrow(sql);
    entity.id = db.lastInsertId();
}

qint64 LocalContactsDb::insertGroup(const QString& name) {
    ensureOpen();
    Sqlite3Sql find("select _id from contact_group where name = ? collate nocase");
    find.addTextParam(name);
    Sqlite3Cursor c = db.queryThrow(find);
    if (c.moveNext())
        return c.getInt64(0);
    Sqlite3Sql insert("insert into contact_group(name) values(?)");
    insert.addTextParam(name);
    db.executeThrow(insert);
    return db.lastInsertId();
}

pim::_Entity LocalContactsDb::setContactGroup(qint64 contactId, qint64 groupId, const QString& name) {
    ensureOpen();
    deleteGroupMemberships(contactId);
    Sqlite3Sql sql("insert into data(type,contact_id,data1,data2) values(?,?,?,?)");
    sql.addIntParam(pim::ENTITY_GROUP).addInt64Param(contactId).addTextParam(QString::number(groupId)).addTextParam(name);
    db.executeThrow(sql);
    pim::_Entity e(db.lastInsertId(), QString());
    e.data.insert(QStringLiteral("data1"), QVariant::fromValue<qint64>(groupId));
    e.data.insert(QStringLiteral("data2"), name);
    return e;
}

int LocalContactsDb::mergeSlot(int kind, QList<pim::_Entity>& stored, const pim::_Entity& incoming,
                               pim::_Entity& target) {
    const QStringList matchKeys = combineRule->matchFields(kind);
    bool single = false;
    const QStringList mergeKeys = combineRule->mergeFields(kind, &single);
    if (mergeKeys.isEmpty())
        return -1;
    int slot = -1;
    if (single) {
        if (!stored.isEmpty()) {
            target.data = stored.first().data;
            target.id = stored.first().id;
            target.srcId = stored.first().srcId;
        }
    } else {
        for (int i = 0; i < stored.size(); ++i) {
            if (AbsContactCombineRule::isSameEntity(stored[i], incoming, matchKeys)) {
                target.data = stored[i].data;
                target.id = stored[i].id;
                target.srcId = stored[i].srcId;
                slot = i;
                break;
            }
        }
    }
    if (AbsContactCombineRule::isSameEntity(target, incoming, mergeKeys))
        return -1;
    // The merge keys say what may overwrite a stored entity. A new entity
    // overwrites nothing: it takes every value its kind stores, or a backup
    // into an empty database would drop the fields outside the merge keys
    // (an address's PO box, an organisation's office, a nickname's type).
    const bool fresh = single ? stored.isEmpty() : slot < 0;
    for (const QString& key : fresh ? columnSet(kind) + mergeKeys : mergeKeys) {
        const QVariant v = incoming.data.value(key);
        if (!v.toString().isEmpty() || (key == kData15 && !v.toByteArray().isEmpty()))
            target.data.insert(key, v);
    }
    if (slot < 0) {
        stored.append(target);
        slot = int(stored.size()) - 1;
    }
    return slot;
}

bool LocalContactsDb::mergeEntity(int kind, QList<pim::_Entity>& stored, const pim::_Entity& incoming,
                                  pim::_Entity& target) {
    return mergeSlot(kind, stored, incoming, target) >= 0;
}

QMap<int, QList<pim::_Entity>> LocalContactsDb::mergeContact(const pim::_Contact& incoming, pim::_Contact& stored,
                                                           bool* existed) {
    ensureOpen();
    const qint64 id = findContactByFullName(incoming.fullName);
    // A guard, so that an exception leaves no transaction level open: the
    // caller's rollback then undoes the whole merge.
    TransactionGuard tx(db);
    QMap<int, QList<pim::_Entity>> written = stored.entities;
    if (id != 0) {
        if (existed)
            *existed = true;
        stored = loadContact(id);
    } else {
        if (existed)
            *existed = false;
        stored = pim::_Contact(0, QString(), incoming.fullName);
        insertContact(stored);
        const QList<pim::_Entity> names = incoming.entities.value(pim::ENTITY_NAME);
        if (!names.isEmpty()) {
            pim::_Entity name = names.first();
            name.srcId.clear();
            insertData(stored.id, pim::ENTITY_NAME, name);
            stored.entities[pim::ENTITY_NAME].append(name);
            written[pim::ENTITY_NAME].append(name);
        }
    }
    for (auto it = incoming.entities.constBegin(); it != incoming.entities.constEnd(); ++it) {
        const int kind = it.key();
        for (const pim::_Entity& entity : it.value()) {
            pim::_Entity target;
            QList<pim::_Entity>& list = stored.entities[kind];
            const int slot = mergeSlot(kind, list, entity, target);
            if (slot < 0)
                continue;
            if (kind == pim::ENTITY_GROUP) {
                const qint64 groupId = insertGroup(target.text(QStringLiteral("data2")));
                target.data.insert(QStringLiteral("data1"), QVariant::fromValue<quint64>(quint64(groupId)));
            }
            if (kind == pim::ENTITY_PHOTO)
                target.data.insert(kData4, pim::photoHash(target));  // what the row holds
            if (target.id != 0)
                updateData(kind, target);
            else
                insertData(stored.id, kind, target);
            // Later incoming entities of the contact compare against what was
            // just written, so equal ones are not written twice.
            list[slot] = target;
            written[kind].append(target);
        }
    }
    tx.commit();
    return written;
}

void LocalContactsDb::updateContactSrcId(qint64 id, const QString& srcId) {
    ensureOpen();
    Sqlite3Sql sql("update contact set src_id=? where _id=?");
    sql.addTextParam(srcId).addInt64Param(id);
    db.executeThrow(sql);
}

void LocalContactsDb::updateDataSrcId(qint64 id, const QString& srcId) {
    ensureOpen();
    Sqlite3Sql sql("update data set src_id=? where _id=?");
    sql.addTextParam(srcId).addInt64Param(id);
    db.executeThrow(sql);
}

void LocalContactsDb::replaceContactSrcId(const QString& oldSrcId, const QString& newSrcId) {
    ensureOpen();
    Sqlite3Sql sql("update contact set src_id=? where src_id=?");
    sql.addTextParam(newSrcId).addTextParam(oldSrcId);
    db.executeThrow(sql);
}

void LocalContactsDb::replaceDataSrcId(const QString& oldSrcId, const QString& newSrcId) {
    ensureOpen();
    Sqlite3Sql sql("update data set src_id=? where src_id=?");
    sql.addTextParam(newSrcId).addTextParam(oldSrcId);
    db.executeThrow(sql);
}

void LocalContactsDb::updateContact(const pim::_Contact& contact) {
    ensureOpen();
    Sqlite3Sql sql("update contact set src_id=?, full_name=? where _id=?");
    sql.addTextParam(contact.srcId).addTextParam(contact.fullName).addInt64Param(contact.id);
    db.executeThrow(sql);
}

void LocalContactsDb::updateData(int kind, const pim::_Entity& entity) {
    ensureOpen();
    const QStringList& cols = columnSet(kind);
    QStringList assignments;
    for (const QString& col : cols)
        assignments << col + QStringLiteral("=?");
    // A kind without columns gives a malformed statement: the database error
    // reports it, as for any other bad update.
    Sqlite3Sql sql(QStringLiteral("update data set src_id=?,") + assignments.join(QLatin1Char(',')) +
                   QStringLiteral(" where _id=?"));
    sql.addTextParam(entity.srcId);
    for (const QString& col : cols) {
        if (col == kData15)
            sql.addBlobParam(entity.data.value(kData15).toByteArray());
        else if (kind == pim::ENTITY_PHOTO && col == kData4)
            sql.addTextParam(pim::photoHash(entity));
        else
            sql.addTextParam(entity.data.value(col).toString());
    }
    sql.addInt64Param(entity.id);
    db.executeThrow(sql);
}

void LocalContactsDb::deleteData(qint64 id) {
    ensureOpen();
    db.executeThrow(Sqlite3Sql("delete from data where _id=?").addInt64Param(id));
}

void LocalContactsDb::deleteContact(qint64 id) {
    ensureOpen();
    db.executeThrow(Sqlite3Sql("delete from data where contact_id=?").addInt64Param(id));
    db.executeThrow(Sqlite3Sql("delete from contact where _id=?").addInt64Param(id));
}

void LocalContactsDb::deleteGroup(qint64 id) {
    ensureOpen();
    db.executeThrow(Sqlite3Sql("delete from contact_group where _id=?").addInt64Param(id));
}

void LocalContactsDb::deleteGroupMemberships(qint64 contactId) {
    ensureOpen();
    db.executeThrow(
        Sqlite3Sql("delete from data where type=? and contact_id=?").addIntParam(pim::ENTITY_GROUP).addInt64Param(contactId));
}
