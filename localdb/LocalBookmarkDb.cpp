#include "LocalBookmarkDb.h"

#include "platform/sqlite/TransactionGuard.h"

#include <QHash>

#include <memory>
#include <utility>

LocalBookmarkDb::LocalBookmarkDb(const QString& path) : AbsLocalDb(path) {}

LocalBookmarkDb::~LocalBookmarkDb() = default;

void LocalBookmarkDb::open() { openOrCreate(QStringLiteral(":/res/local_bookmarks_db.sql")); }

qint64 LocalBookmarkDb::count() noexcept { return countRows("select count(*) from bookmarks where type=0"); }

QList<_Bookmark*> LocalBookmarkDb::load() {
    ensureOpen();
    Sqlite3Cursor c = db.queryThrow(
        "select id,parent,type,title,url,order_index,src_id from bookmarks where id > 0"
        " order by parent asc, type asc, order_index asc, id asc");
    QList<_Bookmark*> roots;
    QHash<qint64, _Bookmark*> folders;
    try {
        while (c.moveNext()) {
            const qint64 id = c.getInt64(0);
            const qint64 parentId = c.getInt64(1);  // NULL reads as 0: the top level
            const bool folder = c.getInt(2) == 1;
            _Bookmark* parent = nullptr;
            if (parentId != 0) {
                parent = folders.value(parentId);
                if (!parent)
                    continue;
            }
            auto node = std::make_unique<_Bookmark>(parent, quint8(folder ? 1 : 0), c.getText(3),
                                                    folder ? QString() : c.getText(4), c.getInt(5), c.getText(6), id);
            _Bookmark* raw = node.get();
            if (parent)
                parent->children.append(node.release());
            else
                roots.append(node.release());
            if (folder)
                folders.insert(id, raw);
        }
    } catch (...) {
        qDeleteAll(roots);
        throw;
    }
    return roots;
}

qint64 LocalBookmarkDb::findOrInsert(qint64 parentId, _Bookmark* node, QList<_Bookmark*>* inserted) {
    const bool folder = node->type != 0;
    Sqlite3Sql find("select id,order_index from bookmarks where parent");
    if (parentId != 0)
        find.appendSql(QStringLiteral("=?")).addInt64Param(parentId);
    else
        find.appendSql(QStringLiteral(" is null"));
    if (folder)
        find.appendSql(QStringLiteral(" and type=1 and title=?")).addTextParam(node->title);
    else
        find.appendSql(QStringLiteral(" and type=0 and url=?")).addTextParam(node->url);
    Sqlite3Cursor c = db.queryThrow(find);
    if (c.moveNext()) {
        const qint64 id = c.getInt64(0);
        if (c.getInt(1) != node->orderIndex) {
            Sqlite3Sql update("update bookmarks set order_index=? where id=?");
            update.addIntParam(node->orderIndex).addInt64Param(id);
            db.executeThrow(update);
        }
        return id;
    }
    Sqlite3Sql insert(folder ? "insert into bookmarks(parent,type,title,url,order_index,src_id) values(?,1,?,null,?,?)"
                             : "insert into bookmarks(parent,type,title,url,order_index,src_id) values(?,0,?,?,?,?)");
    if (parentId != 0)
        insert.addInt64Param(parentId);
    else
        insert.addNullParam();
    insert.addTextParam(node->title);
    if (!folder)
        insert.addTextParam(node->url);
    insert.addIntParam(node->orderIndex).addTextParam(node->srcId);
    db.executeThrow(insert);
    if (inserted)
        inserted->append(node);
    return db.lastInsertId();
}

qint64 LocalBookmarkDb::insertFolder(qint64 parentId, _Bookmark* folder, QList<_Bookmark*>* inserted) {
    return findOrInsert(parentId, folder, inserted);
}

qint64 LocalBookmarkDb::insertBookmark(qint64 parentId, _Bookmark* bookmark, QList<_Bookmark*>* inserted) {
    return findOrInsert(parentId, bookmark, inserted);
}

// Device trees may be deeper than the stack: both walks keep their own list.
qint64 LocalBookmarkDb::insertFolderPath(_Bookmark* folder, QList<_Bookmark*>* inserted) {
    QList<_Bookmark*> path;
    for (_Bookmark* f = folder; f; f = f->parent)
        path.append(f);
    qint64 parentId = 0;
    while (!path.isEmpty())
        parentId = insertFolder(parentId, path.takeLast(), inserted);
    return parentId;
}

void LocalBookmarkDb::insertSubtree(qint64 parentId, _Bookmark* top, QList<_Bookmark*>* inserted) {
    // Children in their order, each after its parent (a stack taken from the back).
    QList<std::pair<qint64, _Bookmark*>> pending{{parentId, top}};
    while (!pending.isEmpty()) {
        const auto [parent, node] = pending.takeLast();
        if (node->type == 0) {
            insertBookmark(parent, node, inserted);
            continue;
        }
        const qint64 id = insertFolder(parent, node, inserted);
        for (auto it = node->children.crbegin(); it != node->children.crend(); ++it)
            pending.append({id, *it});
    }
}

void LocalBookmarkDb::insertBookmarkTree(_Bookmark* node, QList<_Bookmark*>* inserted) {
    ensureOpen();
    TransactionGuard tx(db);
    const qsizetype before = inserted ? inserted->size() : 0;
    try {
        const qint64 parentId = node->parent ? insertFolderPath(node->parent, inserted) : 0;
        insertSubtree(parentId, node, inserted);
    } catch (...) {
        if (inserted)
            inserted->resize(before);  // those rows are rolled back
        throw;
    }
    tx.commit();
}

void LocalBookmarkDb::deleteBookmark(const _Bookmark* top) {
    ensureOpen();
    QList<const _Bookmark*> pending{top};
    while (!pending.isEmpty()) {
        const _Bookmark* node = pending.takeLast();
        db.executeThrow(Sqlite3Sql("delete from bookmarks where id=?").addInt64Param(node->id));
        pending.append(QList<const _Bookmark*>(node->children.cbegin(), node->children.cend()));
    }
}
