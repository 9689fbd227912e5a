#include "IOSLoadBookmarksThread.h"

#include "core/Bookmark.h"
#include "ios/db/syncrecords.h"
#include "ios/device/CFType.h"
#include "localdb/LocalBookmarkDb.h"

#include <QHash>
#include <QMap>
#include <QSet>

#include <memory>

IOSLoadBookmarksThread::IOSLoadBookmarksThread(IOSDevice* device, LocalBookmarkDb* database, ProgressForm* form,
                                               QObject* parent)
    : IOSSyncLoadThread(device, database, form, QStringLiteral("Bookmarks"), parent), bookmarks(database) {}

QString IOSLoadBookmarksThread::status() const { return tr("IDS_LOADING_IOS_DEVICE_BOOKMARKS"); }

QString IOSLoadBookmarksThread::errorText(const QString& what) const {
    return QStringLiteral("create bookmarks DB error. %1").arg(what);
}

QList<_Bookmark*> IOSLoadBookmarksThread::buildTree(const QList<_SyncBookmark>& list) {
    QMap<QString, _SyncBookmark> records;  // a later record of an id replaces the earlier
    for (const _SyncBookmark& r : list)
        records.insert(r.id, r);
    QHash<QString, _Bookmark*> nodes;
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
            auto* node = new _Bookmark(parent, r.folder ? 1 : 0, r.title, r.url, r.position, r.id);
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

void IOSLoadBookmarksThread::store(const QList<CFType>& batches) {
    QList<_SyncBookmark> records;
    for (const CFType& batch : batches) {
        for (const auto& item : batch.items()) {
            const QString& id = item.first;
            const CFType& record = item.second;
            _SyncBookmark b;
            b.id = id;
            b.parent = record.value(QStringLiteral("parent")).at(0).toString();
            b.folder = record.value(QLatin1String(syncrecords::kEntityNameKey))
                           .toString()
                           .compare(QLatin1String("com.apple.bookmarks.Folder"), Qt::CaseInsensitive) == 0;
            b.title = record.value(QStringLiteral("name")).toString();
            b.url = record.value(QStringLiteral("url")).toString();
            b.position = record.value(QStringLiteral("position")).toInt();
            records.append(b);
        }
    }
    const QList<_Bookmark*> roots = buildTree(records);
    const auto free = [](const QList<_Bookmark*>* list) { qDeleteAll(*list); };
    const std::unique_ptr<const QList<_Bookmark*>, decltype(free)> owner(&roots, free);
    for (_Bookmark* root : roots)
        bookmarks->insertBookmarkTree(root, nullptr);
}
