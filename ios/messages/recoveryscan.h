#pragma once
// The page walk both message database salvages share. Phase 1 follows the
// freelist (trunks and their leaf pages, each trunk once, none outside the
// file) and hands every row of a freed table leaf to intactRow; phase 2 adds
// the table's own leaf pages and hands every listed page, in order, to carve,
// reporting i * 100 / count after each page is taken. Both stop taking items
// once progress says cancelled.
#include "ios/messages/Sqlite3File.h"

#include <QList>
#include <QString>

#include <functional>

class RecoveryProgress;
class Sqlite3DB;

namespace recoveryscan {

bool cancelled(const RecoveryProgress* progress);

// Returns the pages met, in order, repeats kept: trunks, freed pages that are
// no B-tree page, and the leaves below freed B-tree pages.
QList<int> freedPages(const Sqlite3File& file, RecoveryProgress* progress,
                      const std::function<void(const _SqliteRow& row)>& intactRow);

// Appends the leaf pages of table (its root page read through db; none when
// db has no such table) to pages, then carves them.
void carvePages(const Sqlite3File& file, Sqlite3DB& db, const QString& table, QList<int> pages,
                RecoveryProgress* progress, const std::function<void(const _SqlitePage& page)>& carve);

// carveFreeSpace on a B-tree page, the whole page from byte 0 otherwise.
QList<_SqliteRow> carve(const Sqlite3File& file, const _SqlitePage& page, const QList<_SqliteCol>& columns,
                        RowFilter filter);

}  // namespace recoveryscan
