// Reading a 10 MB contacts CSV record by record.
// Goal: at least 25 MB/s (measured 55 MB/s).
#include "core/CsvRows.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Writes a file of about 10 MiB once, before the timed loop. Each iteration parses the whole file
// and checks that the count of records read equals the count of rows written.
void BM_ReadContactsCsv(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("contacts.csv"));
    qint64 rows = 0;
    {
        QFile out(path);
        out.open(QIODevice::WriteOnly);
        out.write("\xEF\xBB\xBF" "First Name,Last Name,Mobile,Home,E-mail,Address,Note\r\n");
        // Writing stops at the first check after the file reaches 10 MiB, so it ends slightly
        // over. rows counts the data rows written, not the header.
        while (out.size() < 10 * 1024 * 1024) {
            const QByteArray n = QByteArray::number(rows);
            // Each row holds a quoted comma, a CRLF inside a quoted field, doubled quotes and a
            // two-byte UTF-8 character. The parser's quoting paths are therefore exercised on
            // every record.
            out.write("Ann" + n + ",Lee,+44 7700 " + n + ",\"+44 20 7946, ext " + n +
                      "\",ann" + n + "@example.com,\"1 Main St\r\nSpringfield, IL 62701\",\"Says \"\"hi\"\" \xC3\xA9\"\r\n");
            ++rows;
        }
    }
    for (auto _ : state) {
        QFile in(path);
        in.open(QIODevice::ReadOnly);
        QStringList record;
        // The first call, with true, consumes the byte order mark and the header line. The loop
        // then counts data rows only, which is what the check against rows needs.
        utf8CSVRow(record, &in, true);
        qint64 read = 0;
        for (;;) {
            record.clear();
            if (!utf8CSVRow(record, &in, false))
                break;
            ++read;
        }
        if (read != rows)
            state.SkipWithError("row count differs");
        benchmark::DoNotOptimize(record);
    }
    state.SetItemsProcessed(state.iterations() * rows);
    // Bytes are taken from the file's actual size, BOM and header included.
    state.SetBytesProcessed(state.iterations() * QFileInfo(path).size());
}
BENCHMARK(BM_ReadContactsCsv)->Unit(benchmark::kMillisecond);

}  // namespace
