/*
 * Reads Safari bookmark rows from a backup's database and builds them into a tree of _Bookmark
 * nodes. load first reads every row that is not hidden, then makes one node per row, indexes
 * folders by row id, and finally links each node under its parent folder in row order. count and
 * load both call open, which opens the file only once per reader.
 */
#include "IOSBookmarkDb.h"

#include "devicedb.h"
#include "ios/backup/BackupManifest.h"

#include <QHash>

#include <memory>
#include <vector>

IOSBookmarkDb::IOSBookmarkDb(BackupManifest* manifest, const QDir& folder) : manifest(manifest), folder(folder) {}

IOSBookmarkDb::~IOSBookmarkDb() = default;

void IOSBookmarkDb::open() {
    if (!database.isOpen())
        devicedb::openBackupFile(database, folder, manifest->bookmarksNode(), "Cannot find Bookmarks.db.");
}

qint64 IOSBookmarkDb::count() {
    open();
    Sqlite3Cursor c = database.queryThrow("select count(*) from bookmarks where type=0 and hidden=0");
    return c.moveNext() ? c.getInt64(0) : 0;
}

namespace {

struct Row {
    qint64 id;
    qint64 parent;
    bool folder;
    QString title;
    QString url;
    int order;
    QString uuid;
};

bool isAncestorOrSelf(const _Bookmark* node, const _Bookmark* of) {
    for (const _Bookmark* p = of; p; p = p->parent)
        if (p == node)
            return true;
    return false;
}

}  // namespace

QList<_Bookmark*> IOSBookmarkDb::load() {
    open();
    // First every row, then the tree: a folder may come after its content.
    std::vector<Row> rows;
    Sqlite3Cursor c = database.queryThrow(
        "select id, parent, type, title, url, order_index, external_uuid from bookmarks where id > 0 and hidden=0 "
        "order by parent asc, type asc, order_index asc, id asc");
    while (c.moveNext()) {
        const bool isFolder = c.getInt(2) == 1;
        rows.push_back({c.getInt64(0), c.getInt64(1), isFolder, c.getText(3), isFolder ? QString() : c.getText(4),
                        c.getInt(5), c.getText(6)});
    }
    std::vector<_Bookmark*> nodes;
    nodes.reserve(rows.size());
    QHash<qint64, _Bookmark*> folders;
    for (const Row& r : rows) {
        nodes.push_back(new _Bookmark(nullptr, r.folder ? 1 : 0, r.title, r.url, r.order, r.uuid));
        // The first row with a given folder id wins; a later row with the same id still becomes a
        // node but is never used as a parent.
        if (r.folder && !folders.contains(r.id))
            folders.insert(r.id, nodes.back());
    }
    QList<_Bookmark*> roots;
    std::vector<std::unique_ptr<_Bookmark>> dropped;
    for (size_t i = 0; i < rows.size(); ++i) {
        _Bookmark* node = nodes[i];
        if (rows[i].parent == 0) {
            roots.append(node);
            continue;
        }
        _Bookmark* parent = folders.value(rows[i].parent);
        // A node whose parent id names no folder kept in folders goes into dropped, which deletes
        // it when load returns, so it is neither a root nor returned.
        if (!parent) {
            // Inside a hidden (or missing) folder: hidden too, with what it holds.
            dropped.emplace_back(node);
        } else if (!isAncestorOrSelf(node, parent)) {
            node->parent = parent;
            parent->children.append(node);
        } else {
            roots.append(node);
        }
    }
    return roots;
}
