/*
 * Reads an SQLite database file directly from a read-only memory map, reaching both live b-tree
 * content and freed space. open() must run first: it maps the file and sets the page and usable
 * sizes that the other methods use. Pages are parsed into _SqlitePage records (header, cell
 * pointers, freeblock chain) and cells into _SqliteCell records. A cell's payload is gathered
 * across overflow pages and decoded by rowData into values, while walk collects the pages of a
 * tree from its root. carve and its wrappers scan regions byte by byte for record headers whose
 * serial types fit a table's columns, then rebuild those rows. The low-level readers take an end
 * pointer and return zero or stop there.
 */
#include "Sqlite3File.h"

#include <QDebug>
#include <QVarLengthArray>

#include <climits>

#include <cstring>
#include <stdexcept>

namespace {

std::runtime_error utf8Error(const QString& text) { return std::runtime_error(text.toUtf8().toStdString()); }

// Which serial types a carved column accepts, from its declared type and flags.
struct ColumnFit {
    bool null = false;
    bool integer = false;
    bool real = false;
    bool blob = false;
    bool text = false;

    ColumnFit() = default;
    // A column counts as nullable only without NOT NULL, a default or a primary key. NUMERIC
    // columns accept both integer and real types.
    explicit ColumnFit(const _SqliteCol& c)
        : null(!c.notNull && !c.hasDefault && !c.primaryKey),
          integer(c.isInteger() || c.isNumeric()),
          real(c.isReal() || c.isNumeric()),
          blob(c.isBlob()),
          text(c.isText()) {}

    bool accepts(qint64 type) const {
        // Negative types (from 9-byte varints) and 10 and 11 always pass. 0 (NULL) passes only for
        // a nullable column, and 7 is a float. Other types below 12 are integers; from 12 up, odd
        // is text and even is blob. Example: 23 is odd, so it is text of (23 - 12) / 2 = 5 bytes.
        if (type < 0 || type == 10 || type == 11)
            return true;
        if (type == 0)
            return null;
        if (type == 7)
            return real;
        if (type < 12)
            return integer;
        return (type & 1) ? text : blob;
    }
};

// Local bytes of a payload of size on a page of usable size u (the published rule).
int localPayload(qint64 size, int u, bool index) {
    // Worked example for a table page with u = 4096: x = 4061 and m = 4084 * 32 / 255 - 23 = 489.
    // A payload of 10000 gives k = 489 + 9511 % 4092 = 1816, which is at most x, so 1816 bytes are
    // local.
    const qint64 x = index ? (qint64(u - 12) * 64 / 255) - 23 : u - 35;
    if (size <= x)
        return int(size);
    const qint64 m = (qint64(u - 12) * 32 / 255) - 23;
    const qint64 k = m + ((size - m) % (u - 4));
    return int(k <= x ? k : m);
}

}  // namespace

Sqlite3File::Sqlite3File(const QString& path) : file_(path) {}

Sqlite3File::~Sqlite3File() = default;

void Sqlite3File::open() {
    if (!file_.open(QIODevice::ReadOnly))
        throw utf8Error(QStringLiteral("open %1 failed. %2").arg(file_.fileName(), file_.errorString()));
    fileSize_ = file_.size();
    // A file shorter than 18 bytes cannot hold the page size field at offsets 16 and 17.
    if (fileSize_ < 18)
        throw std::runtime_error("invalid page size.");
    data_ = file_.map(0, fileSize_);
    if (!data_)
        throw utf8Error(QStringLiteral("map %1 failed. %2").arg(file_.fileName(), file_.errorString()));
    dataEnd_ = data_ + fileSize_;
    // The page size is big-endian at offset 16, where 1 stands for 65536. The reserved byte count
    // at offset 20 is subtracted to give the usable size.
    int size = readBE16(data_ + 16, dataEnd_);
    if (size == 1)
        size = 65536;
    const int reserved = fileSize_ > 20 ? data_[20] : 0;
    // The size must be a power of two from 512 to 65536 and leave at least 480 usable bytes; e.g.
    // 4096 with 0 reserved gives usable 4096.
    if (size < 512 || size > 65536 || (size & (size - 1)) != 0 || size - reserved < 480)
        throw std::runtime_error("invalid page size.");
    pageSize_ = size;
    usableSize_ = size - reserved;
}

int Sqlite3File::pageCount() const {
    if (pageSize_ <= 0)
        return 0;
    // Rounds up, so a trailing partial page counts; pageEndOf clips it to the file end.
    const qint64 n = (fileSize_ + pageSize_ - 1) / pageSize_;
    return n > INT_MAX ? INT_MAX : int(n);
}

// Header fields at offsets 32 and 36; each reads as 0 when the file is too short.
int Sqlite3File::firstTrunkPage() const { return int(readBE32(data_ + 32, dataEnd_)); }

int Sqlite3File::freePageCount() const { return int(readBE32(data_ + 36, dataEnd_)); }

void Sqlite3File::warnOnce(const char* text) const {
    // Each distinct text is logged only the first time for this file. warned_ changes inside a
    // const method, so it is mutable state.
    const QByteArray key(text);
    if (warned_.contains(key))
        return;
    warned_.insert(key);
    qWarning().noquote() << QString::fromLatin1(text) << "(further ones in" << file_.fileName() << "not shown)";
}

// ---------------------------------------------------------------- primitives

int Sqlite3File::readVarint(qint64& value, const uchar* p, const uchar* end) {
    // Up to eight bytes give 7 bits each while their top bit is set, and a ninth byte adds all 8
    // bits. The result is the number of bytes used, or 0 with value 0 if the varint runs past end.
    // Example: 0x81 0x00 gives (1 << 7) | 0 = 128 in 2 bytes.
    value = 0;
    if (!p || p >= end)
        return 0;
    quint64 v = 0;
    for (int i = 0; i < 8; ++i) {
        if (p + i >= end) {
            value = 0;
            return 0;
        }
        v = (v << 7) | (p[i] & 0x7f);
        if ((p[i] & 0x80) == 0) {
            value = qint64(v);
            return i + 1;
        }
    }
    if (p + 8 >= end) {
        value = 0;
        return 0;
    }
    // The nine-byte form holds 8 * 7 + 8 = 64 bits, so a large value can come out negative.
    value = qint64((v << 8) | p[8]);
    return 9;
}

int Sqlite3File::varintLength(qint64 v) {
    // Counts one byte per 7 bits, capped at 9; negatives take all 9. Example: 127 needs 1 byte,
    // 128 needs 2.
    if (v < 0)
        return 9;
    int n = 1;
    for (quint64 u = quint64(v) >> 7; u != 0 && n < 9; u >>= 7)
        ++n;
    return n;
}

quint16 Sqlite3File::readBE16(const uchar* p, const uchar* end) {
    // Returns 0 when fewer than two bytes remain, as readBE32 and readBE64 do for their widths.
    if (!p || end - p < 2)
        return 0;
    return quint16((p[0] << 8) | p[1]);
}

quint32 Sqlite3File::readBE32(const uchar* p, const uchar* end) {
    if (!p || end - p < 4)
        return 0;
    return (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | quint32(p[3]);
}

quint64 Sqlite3File::readBE64(const uchar* p, const uchar* end) {
    if (!p || end - p < 8)
        return 0;
    return (quint64(readBE32(p, end)) << 32) | readBE32(p + 4, end);
}

qint64 Sqlite3File::serialTypeSize(qint64 t) {
    // Types 1 to 6 are integers of 1, 2, 3, 4, 6 and 8 bytes, 7 is an 8-byte float, and 0, 8 and 9
    // carry no bytes. From 12 up the size is (t - 12) / 2, e.g. 25 is 6 bytes of text.
    static const int fixed[12] = {0, 1, 2, 3, 4, 6, 8, 8, 0, 0, 0, 0};
    if (t < 0)
        return 0;
    if (t < 12)
        return fixed[t];
    return (t - 12) / 2;
}

QVariant Sqlite3File::readValue(qint64 type, const uchar*& p, const uchar* end) {
    // Advances p past the value, with integers and floats stored big-endian. If fewer bytes remain
    // than the type needs, p jumps to end and a zero of the matching type comes back.
    if (type >= 1 && type <= 7) {
        const int n = int(serialTypeSize(type));
        if (end - p < n) {
            p = end;
            return type <= 4 ? QVariant(0) : type == 7 ? QVariant(0.0) : QVariant(qlonglong(0));
        }
        quint64 u = 0;
        for (int i = 0; i < n; ++i)
            u = (u << 8) | p[i];
        p += n;
        if (type == 7) {
            double d;
            std::memcpy(&d, &u, sizeof d);
            return d;
        }
        // Sign-extend from n bytes.
        const int shift = 64 - 8 * n;
        // Example: type 1 with byte 0xFF; a shift of 56 puts it in the top byte, and the
        // arithmetic shift back gives -1.
        const qint64 v = qint64(u << shift) >> shift;
        // Types 1 to 4 come back as int, 5 and 6 as qlonglong.
        if (type <= 4)
            return int(v);
        return qlonglong(v);
    }
    // Types 8 and 9 are the constants 0 and 1 with no body bytes; 0, 10 and 11 give a null
    // QVariant.
    if (type == 8)
        return 0;
    if (type == 9)
        return 1;
    if (type < 12)
        return {};
    const qint64 want = serialTypeSize(type);
    // Text and blobs are cut at end when the record is short, and text also at its first NUL byte.
    const qint64 take = qMin<qint64>(want, end - p);
    const char* bytes = reinterpret_cast<const char*>(p);
    p += take;
    if (type & 1) {
        const void* nul = std::memchr(bytes, 0, size_t(take));
        const qsizetype n = nul ? static_cast<const char*>(nul) - bytes : take;
        return QString::fromUtf8(bytes, n);
    }
    return take == 0 ? QByteArray() : QByteArray(bytes, take);
}

// ---------------------------------------------------------------- pages

const uchar* Sqlite3File::pageAt(int n) const {
    // Pages are numbered from 1; 0 and numbers beyond the file give nullptr.
    if (n < 1 || n > pageCount())
        return nullptr;
    return data_ + qint64(n - 1) * pageSize_;
}

const uchar* Sqlite3File::pageEndOf(const uchar* start) const {
    return dataEnd_ - start < pageSize_ ? dataEnd_ : start + pageSize_;
}

_SqlitePage Sqlite3File::readPage(int n) const {
    _SqlitePage page;
    const uchar* start = pageAt(n);
    if (!start)
        return page;
    page.pageNumber = n;
    page.pageStart = start;
    // Page 1's b-tree header follows the 100-byte file header, while its cell and freeblock
    // offsets still count from the page start.
    page.headerStart = n == 1 ? start + 100 : start;
    const uchar* end = pageEndOf(start);
    if (page.headerStart >= end)
        return page;
    page.type = *page.headerStart;
    // Pages that are not b-tree pages keep only their number, start and type byte.
    if (!page.isBtree())
        return page;
    const uchar* h = page.headerStart;
    // Header layout: type, first freeblock offset, cell count, content area start and fragmented
    // byte count. Interior pages then add a 4-byte right child before the cell pointer array.
    page.firstFreeblock = readBE16(h + 1, end);
    int cells = readBE16(h + 3, end);
    page.cellContentStart = readBE16(h + 5, end);
    page.fragmentedBytes = h + 7 < end ? h[7] : 0;
    const uchar* array = h + 8;
    if (!page.isLeaf()) {
        page.rightChild = readBE32(h + 8, end);
        array = h + 12;
    }
    // No more pointers than the rest of the page can hold.
    cells = int(qMin<qint64>(cells, qMax<qint64>(0, (end - array) / 2)));
    page.cellPointers.reserve(cells);
    for (int i = 0; i < cells; ++i) {
        const int offset = readBE16(array + 2 * i, end);
        // Pointers of 0 or beyond the page end are dropped, so cellPointers can be shorter than
        // the stored count.
        if (offset > 0 && start + offset < end)
            page.cellPointers.append(start + offset);
    }
    // Freeblocks lie in ascending order: a chain that does not advance is damaged.
    int offset = page.firstFreeblock;
    int previous = 0;
    // Offset 0 ends the chain, and each block needs its 4-byte header inside the page.
    while (offset > previous && start + offset + 4 <= end) {
        page.freeblocks.append(start + offset);
        previous = offset;
        offset = readBE16(start + offset, end);
    }
    return page;
}

_SqliteTrunk Sqlite3File::readTrunk(int n) const {
    _SqliteTrunk trunk;
    const uchar* start = pageAt(n);
    if (!start)
        return trunk;
    const uchar* end = pageEndOf(start);
    trunk.pageNumber = n;
    trunk.pageStart = start;
    trunk.nextTrunk = int(readBE32(start, end));
    // A trunk holds the next trunk number, a count and that many leaf page numbers. The count is
    // capped at what fits after the 8-byte header, e.g. 4096 / 4 - 2 = 1022.
    const qint64 count = qMin<qint64>(readBE32(start + 4, end), qMax(0, usableSize_ / 4 - 2));
    for (qint64 i = 0; i < count; ++i)
        trunk.leafPages.append(int(readBE32(start + 8 + 4 * i, end)));
    return trunk;
}

_SqliteCell Sqlite3File::readCell(const _SqlitePage& page, const uchar* c) const {
    _SqliteCell cell;
    if (!page.pageStart || !c)
        return cell;
    const uchar* end = pageEndOf(page.pageStart);
    cell.pageEnd = end;
    // Interior cells start with a 4-byte left child. Type 5 cells carry only a rowid, type 13
    // cells a payload size then a rowid, and the other types a payload size only.
    if (!page.isLeaf()) {
        cell.leftChild = readBE32(c, end);
        c += 4;
    }
    if (page.type != 5) {
        const int n = readVarint(cell.payloadSize, c, end);
        c += n;
        if (n == 0)
            cell.payloadSize = 0;
    }
    if (page.type == 5 || page.type == 13)
        c += readVarint(cell.rowid, c, end);
    // Clipped so that a long varint cannot put the payload start past the page end.
    cell.payloadStart = qMin(c, end);
    if (cell.payloadSize <= 0)
        return cell;
    cell.localSize = localPayload(cell.payloadSize, usableSize_, page.isIndex());
    // When the payload spills, the first overflow page number follows the local bytes.
    if (cell.localSize < cell.payloadSize)
        cell.firstOverflow = readBE32(cell.payloadStart + cell.localSize, end);
    return cell;
}

QByteArray Sqlite3File::payload(const _SqliteCell& cell) const {
    QByteArray out;
    if (cell.payloadSize <= 0 || !cell.payloadStart)
        return out;
    const uchar* limit = cell.pageEnd ? cell.pageEnd : dataEnd_;
    // The local part is clipped at the page end even when localSize claims more.
    const qint64 local = qMin<qint64>(cell.localSize, qMax<qint64>(0, limit - cell.payloadStart));
    // Never reserve more than the file could hold.
    out.reserve(qsizetype(qMin<qint64>(cell.payloadSize, fileSize_)));
    out.append(reinterpret_cast<const char*>(cell.payloadStart), qsizetype(local));
    qint64 remaining = cell.payloadSize - cell.localSize;
    QSet<quint32> seen;
    // Each overflow page starts with the next page number, followed by up to usable - 4 payload
    // bytes. The loop stops when the size is reached, at page 0 or 1, at a page outside the file,
    // or at a page seen before, which ends a looping chain.
    for (quint32 o = cell.firstOverflow; remaining > 0 && o > 1 && !seen.contains(o);) {
        const uchar* start = pageAt(int(qMin<quint32>(o, INT_MAX)));
        if (!start)
            break;
        seen.insert(o);
        const uchar* end = pageEndOf(start);
        const quint32 next = readBE32(start, end);
        const qint64 take = qMin<qint64>(qMin<qint64>(remaining, usableSize_ - 4), qMax<qint64>(0, end - start - 4));
        out.append(reinterpret_cast<const char*>(start + 4), qsizetype(take));
        remaining -= take;
        o = next;
    }
    return out;
}

_SqliteRow Sqlite3File::rowData(const _SqliteCell& cell) const {
    _SqliteRow row;
    row.rowid = cell.rowid;
    const QByteArray bytes = payload(cell);
    if (bytes.isEmpty())
        return row;
    const uchar* p = reinterpret_cast<const uchar*>(bytes.constData());
    const uchar* end = p + bytes.size();
    qint64 headerLength = 0;
    // The record starts with a header length varint that counts itself, then one serial type
    // varint per column, then the values in the same order.
    const int n = readVarint(headerLength, p, end);
    // The length must cover its own varint and fit inside the payload.
    if (n == 0 || headerLength < n || headerLength > bytes.size()) {
        warnOnce("Sqlite3File::rowData, read header length failed.");
        return row;
    }
    QVarLengthArray<qint64, 64> types;
    const uchar* headerEnd = p + headerLength;
    for (const uchar* t = p + n; t < headerEnd;) {
        qint64 type = 0;
        const int used = readVarint(type, t, headerEnd);
        if (used == 0) {
            warnOnce("Sqlite3File::rowData, read column type failed.");
            return row;
        }
        types.append(type);
        t += used;
    }
    row.values.reserve(types.size());
    const uchar* body = headerEnd;
    // A body shorter than the types require gives zero or truncated values from readValue instead
    // of failing.
    for (const qint64 type : types)
        row.values.append(readValue(type, body, end));
    return row;
}

// ---------------------------------------------------------------- tree walks

void Sqlite3File::walk(const _SqlitePage& page, bool leavesOnly, int depth, QSet<int>& seen,
                       QList<_SqlitePage>& out) const {
    // Pages are listed in pre-order, each before its children. With leavesOnly, only leaf b-tree
    // pages are listed, though interior pages are still descended.
    if (!leavesOnly || (page.isBtree() && page.isLeaf()))
        out.append(page);
    // Recursion stops at leaves, at non-b-tree pages and at kMaxDepth.
    if (page.isLeaf() || !page.isBtree() || depth >= kMaxDepth)
        return;
    QList<quint32> children;
    children.reserve(page.cellPointers.size() + 1);
    // Children come in key order: each cell's left child, then the right child.
    for (const uchar* c : page.cellPointers)
        children.append(readCell(page, c).leftChild);
    children.append(page.rightChild);
    const quint32 count = quint32(pageCount());
    for (const quint32 child : children) {
        // Out-of-range numbers and pages already visited are skipped. seen is shared across the
        // whole walk, so a page reached twice is listed once.
        if (child < 1 || child > count || seen.contains(int(child)))
            continue;
        seen.insert(int(child));
        walk(readPage(int(child)), leavesOnly, depth + 1, seen, out);
    }
}

QList<_SqlitePage> Sqlite3File::leafPages(const _SqlitePage& page) const {
    QList<_SqlitePage> out;
    // The root starts in seen, so a child pointer back to it is ignored.
    QSet<int> seen{page.pageNumber};
    walk(page, true, 0, seen, out);
    return out;
}

QList<_SqlitePage> Sqlite3File::treePages(const _SqlitePage& page) const {
    QList<_SqlitePage> out;
    QSet<int> seen{page.pageNumber};
    walk(page, false, 0, seen, out);
    return out;
}

// ---------------------------------------------------------------- carving

QList<_SqliteRow> Sqlite3File::carve(const QList<_SqliteCol>& columns, int usable, const uchar* begin,
                                     const uchar* end, RowFilter filter) const {
    QList<_SqliteRow> rows;
    if (columns.size() < 2) {
        warnOnce("tbCols size < 2.");
        return rows;
    }
    if (!begin || !end || begin >= end || usable < 480)
        return rows;
    QVarLengthArray<ColumnFit, 64> fits;
    // Only columns after the first are matched. The header length and column 0's one-byte type are
    // taken to precede the matched bytes, and column 0's value is appended as null.
    for (qsizetype i = 1; i < columns.size(); ++i)
        fits.append(ColumnFit(columns[i]));
    const int n = int(fits.size());
    QVarLengthArray<qint64, 64> types(n);

    const uchar* s = begin;
    // Each byte offset is tried as the place where column 1's type starts; on any mismatch the
    // scan moves on by one byte.
    while (s < end) {
        const uchar* p = s;
        bool fits_all = true;
        qint64 bodySize = 0;
        for (int i = 0; i < n; ++i) {
            qint64 type = 0;
            // A varint that runs past end reads as type 0 and does not advance, so only a nullable
            // column lets it pass.
            p += readVarint(type, p, end);
            if (!fits[i].accepts(type)) {
                fits_all = false;
                break;
            }
            types[i] = type;
            bodySize += serialTypeSize(type);
        }
        if (!fits_all) {
            ++s;
            continue;
        }
        const uchar* h = p;
        // The header as stored: its length varint, column 0's type, then these.
        qint64 headerLength = (h - s) + 1;
        headerLength += varintLength(headerLength + 1);
        const qint64 payloadSize = bodySize + headerLength;

        _SqliteRow row;
        row.values.reserve(n + 1);
        row.values.append(QVariant());
        const uchar* resume = nullptr;
        // The payload fits within usable - 35, the most local bytes a table cell holds, so the
        // body is read in place.
        if (payloadSize <= usable - 35) {
            // A freed record lies whole inside its region: one that runs past
            // the end is a false start or was partly overwritten.
            if (bodySize > end - h) {
                ++s;
                continue;
            }
            const uchar* bodyEnd = h + bodySize;
            const uchar* v = h;
            for (int i = 0; i < n; ++i)
                row.values.append(readValue(types[i], v, bodyEnd));
            // Scanning resumes 4 bytes past the body.
            resume = bodyEnd + 4;
        } else {
            // The record continues on overflow pages: the local part ends where
            // the cell rule puts it, followed by the first overflow page number.
            const qint64 localBody = localPayload(payloadSize, usable, false) - headerLength;
            const uchar* localEnd = localBody > 0 && localBody < end - h ? h + localBody : nullptr;
            const quint32 first = readBE32(localEnd, end);
            // The local end must lie inside the region and be followed by a page number within the
            // file; otherwise the candidate is dropped.
            if (!localEnd || first < 1 || first > quint32(pageCount())) {
                ++s;
                continue;
            }
            QByteArray body(reinterpret_cast<const char*>(h), localEnd - h);
            QSet<quint32> seen;
            // The same overflow walk as payload(), stopping once the body size is reached.
            for (quint32 o = first; body.size() < bodySize && o > 1 && !seen.contains(o);) {
                const uchar* start = pageAt(int(o));
                if (!start)
                    break;
                seen.insert(o);
                const uchar* pageEnd = pageEndOf(start);
                const qint64 take = qMin<qint64>(qMin<qint64>(bodySize - body.size(), usable - 4),
                                                 qMax<qint64>(0, pageEnd - start - 4));
                body.append(reinterpret_cast<const char*>(start + 4), qsizetype(take));
                o = readBE32(start, pageEnd);
            }
            const uchar* v = reinterpret_cast<const uchar*>(body.constData());
            const uchar* bodyEnd = v + body.size();
            for (int i = 0; i < n; ++i)
                row.values.append(readValue(types[i], v, bodyEnd));
            // Scanning resumes past the 4-byte overflow page number and 4 more bytes.
            resume = localEnd + 8;
        }
        // An accepted row moves the scan past itself. A rejected one moves it on only one byte, so
        // overlapping candidates are still tried.
        if (!filter || filter(row)) {
            rows.append(std::move(row));
            s = resume;
        } else {
            ++s;
        }
    }
    return rows;
}

QList<_SqliteRow> Sqlite3File::carvePage(const QList<_SqliteCol>& columns, int pageNumber, int offset,
                                         RowFilter filter) const {
    const uchar* start = pageAt(pageNumber);
    if (!start || offset < 0)
        return {};
    const uchar* end = pageEndOf(start);
    // offset counts from the page start; an offset at or beyond the page end gives an empty region
    // and no rows.
    const uchar* begin = offset < end - start ? start + offset : end;
    return carve(columns, usableSize_, begin, end, filter);
}

QList<_SqliteRow> Sqlite3File::carveFreeSpace(const QList<_SqliteCol>& columns, const _SqlitePage& page,
                                              RowFilter filter) const {
    // Pages that are not b-tree leaves are scanned whole from byte 8.
    if (!page.isLeaf() || !page.isBtree())
        return carvePage(columns, page.pageNumber, 8, filter);
    QList<_SqliteRow> rows;
    const uchar* end = pageEndOf(page.pageStart);
    // On a leaf, bytes 8 up to the cell content start are scanned; a content start of 0 skips this
    // region.
    if (page.cellContentStart > 0) {
        const uchar* to = page.pageStart + qMin<qint64>(page.cellContentStart, end - page.pageStart);
        rows += carve(columns, usableSize_, page.pageStart + 8, to, filter);
    }
    for (const uchar* block : page.freeblocks) {
        // Each freeblock stores its total size at bytes 2 and 3. Its content after the 4-byte
        // header is scanned, clipped to the page end.
        const uchar* to = block + qMin<qint64>(readBE16(block + 2, end), end - block);
        rows += carve(columns, usableSize_, block + 4, to, filter);
    }
    return rows;
}
