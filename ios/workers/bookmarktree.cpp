#include "bookmarktree.h"

#include "core/Bookmark.h"

#include <QHash>
#include <QMap>
#include <QSet>
#include <QStringList>

QList<_Bookmark*> buildBookmarkTree(const QList<_SyncBookmark>& list) {
    QMap<QString, _SyncBookmark> records;  // a later record of an id replaces the earlier
    for (const _SyncBookmark& r : list)
        records.insert(r.id, r);
    QHash<QString, _Bookmark*> nodes;
    QHash<const _Bookmark*, int> depth;  // 1 at the top level
    QList<_Bookmark*> roots;
    for (auto it = records.cbegin(); it != records.cend(); ++it) {
        if (nodes.contains(it.key()))
            continue;
        // Climb to the first ancestor already built, a missing parent or
        // the start of a cycle, then build the chain downwards.
        QStringList chain{it.key()};
        QSet<QString> onChain{it.key()};
        _Bookmark* parent = nullptr;
        for (;;) {
            const QString up = records.value(chain.last()).parent;
            if (up.isEmpty() || !records.contains(up) || onChain.contains(up))
                break;
            if (_Bookmark* built = nodes.value(up)) {
                parent = built;
                break;
            }
            chain.append(up);
            onChain.insert(up);
        }
        for (qsizetype i = chain.size() - 1; i >= 0; --i) {
            const _SyncBookmark& r = records[chain[i]];
            if (parent && depth.value(parent) >= kMaxBookmarkDepth)
                parent = nullptr;
            auto* node = new _Bookmark(parent, r.folder ? 1 : 0, r.title, r.url, r.position, r.id);
            depth.insert(node, parent ? depth.value(parent) + 1 : 1);
            if (parent)
                parent->children.append(node);
            else
                roots.append(node);
            nodes.insert(r.id, node);
            parent = node;
        }
    }
    return roots;
}
