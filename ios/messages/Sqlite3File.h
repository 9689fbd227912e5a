#pragma once
// A SQLite database file read from its bytes, without the engine, to reach
// what the engine no longer shows: rows on pages the database has freed and
// deleted records left in the free space of its pages. Follows the published
// file format (version 3) for big-endian integers, varints, B-tree pages,
// cells, local payload and overflow chains, the freelist and records. Reads
// only the main file (a caller checkpoints the write-ahead log first) and
// decodes text as UTF-8.
//
// The file is hostile input: every read is bounded by the mapping, the page
// or the record it belongs to; every walk (child pages, overflow chains,
// freeblocks, freelist trunks) stops at a page or offset it has met before
// and at a depth limit; counts are bounded by what a page can hold. A bad
// record is logged once per file, not once per byte.
//
// Only open() throws. Pages, cells and rows point into the mapping and are
// valid while the Sqlite3File lives. One thread at a time.
#include "platform/sqlite/SqliteCol.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QSet>
#include <QVariant>

// One B-tree page header. A page that is not a B-tree page (or lies outside
// the file) keeps only its type, number and pointers.
struct _SqlitePage {
    int firstFreeblock = 0;
    int cellContentStart = 0;  // 0 on the page means 65536
    quint8 type = 0;           // 2 interior index, 5 interior table, 10 leaf index, 13 leaf table
    quint8 fragmentedBytes = 0;
    quint32 rightChild = 0;    // interior pages only
    int pageNumber = 0;        // 1-based
    const uchar* pageStart = nullptr;
    const uchar* headerStart = nullptr;  // pageStart + 100 on page 1
    QList<const uchar*> cellPointers;    // only pointers inside the page
    QList<const uchar*> freeblocks;      // in chain order

    bool isBtree() const { return type == 2 || type == 5 || type == 10 || type == 13; }
    bool isIndex() const { return (type & 2) != 0; }
    bool isLeaf() const { return (type & 8) != 0; }
};

// One freelist trunk page.
struct _SqliteTrunk {
    int pageNumber = 0;
    const uchar* pageStart = nullptr;
    int nextTrunk = 0;       // 0 at the end
    QList<int> leafPages;
};

// One parsed cell.
struct _SqliteCell {
    qint64 rowid = 0;        // table cells only
    qint64 payloadSize = 0;  // 0 on interior table cells
    int localSize = 0;       // payload bytes stored on the page
    quint32 leftChild = 0;   // interior pages only
    quint32 firstOverflow = 0;
    const uchar* payloadStart = nullptr;
    const uchar* pageEnd = nullptr;  // where the cell's page ends: local bytes never pass it
};

// One decoded record: value 0 is column 0's stored value (null for a rowid
// alias column). Carved rows have rowid 0: the bytes that held it are
// usually overwritten by the freeblock header.
struct _SqliteRow {
    qint64 rowid = 0;
    QList<QVariant> values;
};

// Accepts or refuses a carved row.
using RowFilter = bool (*)(const _SqliteRow& row);

class Sqlite3File {
public:
    explicit Sqlite3File(const QString& path);
    ~Sqlite3File();
    Sqlite3File(const Sqlite3File&) = delete;
    Sqlite3File& operator=(const Sqlite3File&) = delete;

    // Opens and maps the file read-only and reads the page size. Throws
    // std::runtime_error "open <file> failed. <cause>", "map <file> failed.
    // <cause>", or "invalid page size." when the file is shorter than 18
    // bytes or the page size is not a power of two from 512 to 65536 (the
    // header value 1 meaning 65536), or the reserved bytes leave fewer than
    // 480 usable.
    void open();

    int pageSize() const { return pageSize_; }
    // The page size less the reserved bytes at the end of every page.
    int usableSize() const { return usableSize_; }
    qint64 fileSize() const { return fileSize_; }
    // File size / page size, rounded up.
    int pageCount() const;
    // Header offsets 32 and 36; 0 when the file is too short.
    int firstTrunkPage() const;
    int freePageCount() const;

    _SqlitePage readPage(int pageNumber) const;
    _SqliteTrunk readTrunk(int pageNumber) const;
    _SqliteCell readCell(const _SqlitePage& page, const uchar* cell) const;
    // The whole payload: local part and overflow chain, cut where the chain
    // leaves the file or returns to a page it has met.
    QByteArray payload(const _SqliteCell& cell) const;
    // A row without values when the record header cannot be read.
    _SqliteRow rowData(const _SqliteCell& cell) const;

    // The leaf pages below page in key order, or every page of its subtree
    // with each page before its children. Children outside the file, met
    // before, or deeper than kMaxDepth are left out.
    QList<_SqlitePage> leafPages(const _SqlitePage& page) const;
    QList<_SqlitePage> treePages(const _SqlitePage& page) const;

    // Rows whose serial types fit columns (column 0 being the rowid column)
    // and which filter (when given) accepts, found by trying every byte of
    // [begin, end) as the start of a record's serial types after column 0.
    // usableSize decides when a candidate continues on overflow pages.
    QList<_SqliteRow> carve(const QList<_SqliteCol>& columns, int usableSize, const uchar* begin,
                            const uchar* end, RowFilter filter) const;
    // From offset to the end of page pageNumber.
    QList<_SqliteRow> carvePage(const QList<_SqliteCol>& columns, int pageNumber, int offset, RowFilter filter) const;
    // A leaf page's unallocated area, then its freeblocks in chain order; any
    // other page from byte 8 to its end.
    QList<_SqliteRow> carveFreeSpace(const QList<_SqliteCol>& columns, const _SqlitePage& page, RowFilter filter) const;

    const uchar* data() const { return data_; }
    const uchar* dataEnd() const { return dataEnd_; }

    static constexpr int kMaxDepth = 64;

    // Format primitives, bounded by end: a read whose bytes do not all lie
    // before end gives 0 (and readVarint returns 0 bytes used).
    static int readVarint(qint64& value, const uchar* p, const uchar* end);
    static int varintLength(qint64 value);
    static quint16 readBE16(const uchar* p, const uchar* end);
    static quint32 readBE32(const uchar* p, const uchar* end);
    static quint64 readBE64(const uchar* p, const uchar* end);
    // Body bytes of a serial type (0 for the negative ones).
    static qint64 serialTypeSize(qint64 type);
    // Decodes one value of a serial type at p, bounded by end; p moves past
    // the bytes taken.
    static QVariant readValue(qint64 type, const uchar*& p, const uchar* end);

private:
    const uchar* pageAt(int pageNumber) const;
    const uchar* pageEndOf(const uchar* pageStart) const;
    void walk(const _SqlitePage& page, bool leavesOnly, int depth, QSet<int>& seen, QList<_SqlitePage>& out) const;
    void warnOnce(const char* text) const;

    QFile file_;
    qint64 fileSize_ = 0;
    const uchar* data_ = nullptr;
    const uchar* dataEnd_ = nullptr;
    int pageSize_ = 0;
    int usableSize_ = 0;
    mutable QSet<QByteArray> warned_;
};
