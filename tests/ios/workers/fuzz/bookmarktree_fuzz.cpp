// Bookmark trees built from hostile record sets: lines "id<TAB>parent" with
// any parent relations (self, cycles, missing, deep chains) must build a
// finite tree that holds every record once and frees without trouble.
#include "core/Bookmark.h"
#include "ios/workers/bookmarktree.h"

#include <QByteArray>
#include <QSet>

#include <cstdint>
#include <cstdlib>
#include <functional>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    QList<_SyncBookmark> records;
    QSet<QString> ids;
    for (const QByteArray& line : QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)).split('\n')) {
        const QList<QByteArray> fields = line.split('\t');
        _SyncBookmark r;
        r.id = QString::fromUtf8(fields.value(0));
        r.parent = QString::fromUtf8(fields.value(1));
        r.folder = !fields.value(2).isEmpty();
        records.append(r);
        ids.insert(r.id);
    }
    const QList<_Bookmark*> roots = buildBookmarkTree(records);
    qsizetype count = 0;
    std::function<void(const _Bookmark*, int)> walk = [&](const _Bookmark* n, int depth) {
        if (depth > kMaxBookmarkDepth)
            abort();
        ++count;
        for (const _Bookmark* c : n->children)
            walk(c, depth + 1);
    };
    for (const _Bookmark* r : roots)
        walk(r, 1);
    if (count != ids.size())
        abort();
    qDeleteAll(roots);
    return 0;
}
