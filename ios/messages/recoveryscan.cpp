/*
 * Runs the salvage passes over a Sqlite3File: freedPages reads freelist trunks and the B-tree
 * pages they list, carvePages lists a table's leaves after the pages it is given and hands each
 * page to a callback, and carve chooses how a page is scanned. Callbacks run synchronously, and a
 * cancel stops before the next item while keeping what was already handed out.
 */
#include "recoveryscan.h"

#include "ios/messages/RecoveryProgress.h"
#include "platform/sqlite/Sqlite3DB.h"

#include <QSet>

namespace recoveryscan {

bool cancelled(const RecoveryProgress* progress) { return progress && progress->cancelled(); }

QList<int> freedPages(const Sqlite3File& file, RecoveryProgress* progress,
                      const std::function<void(const _SqliteRow& row)>& intactRow) {
    QList<int> visited;
    QSet<int> trunks;
    const int pages = file.pageCount();
    // A trunk chain that loops or leaves the file ends the walk.
    for (int t = file.firstTrunkPage(); t > 0 && t <= pages && !trunks.contains(t) && !cancelled(progress);) {
        trunks.insert(t);
        visited.append(t);
        const _SqliteTrunk trunk = file.readTrunk(t);
        t = trunk.nextTrunk;
        for (const int n : trunk.leafPages) {
            if (cancelled(progress))
                break;
            const _SqlitePage page = file.readPage(n);
            // A freed page whose type byte is no B-tree type, or one outside the file, is only
            // listed, so a later carve can scan it whole.
            if (!page.isBtree()) {
                visited.append(n);
                continue;
            }
            for (const _SqlitePage& leaf : file.leafPages(page)) {
                if (cancelled(progress))
                    break;
                visited.append(leaf.pageNumber);
                // Index leaves are still listed for carving but hold no table rows to decode.
                if (leaf.type != 13)
                    continue;
                for (const uchar* cell : leaf.cellPointers)
                    intactRow(file.rowData(file.readCell(leaf, cell)));
            }
        }
    }
    return visited;
}

void carvePages(const Sqlite3File& file, Sqlite3DB& db, const QString& table, QList<int> pages,
                RecoveryProgress* progress, const std::function<void(const _SqlitePage& page)>& carve) {
    Sqlite3Cursor root = db.queryThrow(
        Sqlite3Sql("select rootpage from sqlite_master where type='table' and name=?").addTextParam(table));
    // With no such table this returns before carving anything, the passed pages included.
    if (!root.moveNext())
        return;
    for (const _SqlitePage& leaf : file.leafPages(file.readPage(root.getInt(0))))
        pages.append(leaf.pageNumber);
    const qsizetype count = pages.size();
    qsizetype done = 0;
    for (const int n : std::as_const(pages)) {
        if (cancelled(progress))
            break;
        ++done;
        // count is nonzero here because the loop runs only on a nonempty list; with 3 pages the
        // reports are 33, 66 and 100.
        if (progress)
            progress->reportProgress(int(done * 100 / count));
        carve(file.readPage(n));
    }
}

QList<_SqliteRow> carve(const Sqlite3File& file, const _SqlitePage& page, const QList<_SqliteCol>& columns,
                        RowFilter filter) {
    return page.isBtree() ? file.carveFreeSpace(columns, page, filter) : file.carvePage(columns, page.pageNumber, 0, filter);
}

}  // namespace recoveryscan
