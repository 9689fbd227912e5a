// Raw SQLite file reader over arbitrary bytes: open, every page walk, every
// cell and record, the freelist and carving must stay inside the file and end.
#include "ios/messages/Sqlite3File.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <unistd.h>

namespace {

// Column set that carvePage and carveFreeSpace match carved bytes against: an integer ROWID
// followed by one text, one integer and one blob column, so recovered records are decoded into
// each of those column types.
const QList<_SqliteCol> kColumns = {
    {QStringLiteral("ROWID"), QStringLiteral("INTEGER"), false, true, false},
    {QStringLiteral("body"), QStringLiteral("TEXT"), false, false, false},
    {QStringLiteral("n"), QStringLiteral("INTEGER"), false, false, false},
    {QStringLiteral("data"), QStringLiteral("BLOB"), false, false, false},
};

QString inputPath() {
    // Built once per process. The process id in the name lets parallel fuzzing jobs that share the
    // temp folder keep separate input files.
    static const QString path = QDir::temp().filePath(QStringLiteral("sqlite3file-fuzz-%1.db").arg(getpid()));
    return path;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray name = QFile::encodeName(inputPath());
    FILE* f = std::fopen(name.constData(), "wb");
    if (!f)
        return 0;
    std::fwrite(data, 1, size, f);
    std::fclose(f);

    Sqlite3File file(inputPath());
    try {
        file.open();
    } catch (const std::runtime_error&) {
        return 0;
    }
    // At most 64 pages are walked, so a header that states a huge page count cannot make a single
    // input run for long.
    const int pages = qMin(file.pageCount(), 64);
    for (int n = 1; n <= pages; ++n) {
        const _SqlitePage page = file.readPage(n);
        for (const _SqlitePage& p : file.treePages(page))
            for (const uchar* c : p.cellPointers)
                file.rowData(file.readCell(p, c));
        file.leafPages(page);
        file.carveFreeSpace(kColumns, page, nullptr);
    }
    QSet<int> trunks;
    // The freelist walk ends on a non-positive page number, on a trunk already visited (a cycle in
    // the chain), or after 64 trunks.
    for (int t = file.firstTrunkPage(); t > 0 && !trunks.contains(t) && trunks.size() < 64; ) {
        trunks.insert(t);
        const _SqliteTrunk trunk = file.readTrunk(t);
        for (const int leaf : trunk.leafPages)
            file.carvePage(kColumns, leaf, 0, nullptr);
        t = trunk.nextTrunk;
    }
    return 0;
}
