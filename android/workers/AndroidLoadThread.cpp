/*
 * Carries out the exchange that single-command loaders share. loadItems opens the service and a
 * transaction, reads the count, then walks the batches through nextBatch, checking and storing
 * each item line and acknowledging each batch. It commits only after "$bye:" has been sent.
 */
#include "AndroidLoadThread.h"

#include "android/simpleprotocol.h"

namespace {
const QString kEnd = QStringLiteral("$end:");
const QString kBatch = QStringLiteral("$batch:");
const QString kCount = QStringLiteral("$count:");
}  // namespace

AndroidLoadThread::AndroidLoadThread(const AndroidDevice* device, AbsLocalDb* db, ProgressForm* progress,
                                     QObject* parent)
    : AndroidServiceThread(device, db, progress, parent, QStringLiteral("backup")) {}

AndroidLoadThread::~AndroidLoadThread() = default;

void AndroidLoadThread::loadItems(const QString& service, const QString& itemCommand, const QString& itemError,
                                  const std::function<QString(int, int)>& progressText, const ItemStore& store) {
    openService(service);
    beginTransaction();
    // The count is read before the first batch; it only scales the progress reports.
    const int total = countOf(expectLine(kCount));
    int n = 0;
    while (nextBatch()) {
        for (;;) {
            const QString line = readLine();
            if (line.startsWith(kEnd))
                break;
            if (!line.startsWith(itemCommand))
                refuse(itemError + line);
            // The cancel test follows the line check, so a cancel is seen before the store of the
            // next item and never in the middle of one.
            checkCancelled();
            ++n;
            reportItem(n, total, progressText(n, total));
            store(line.mid(itemCommand.size()).split(QLatin1Char(',')));
        }
        send(kBatch);
    }
    send(QStringLiteral("$bye:"));
    commit();
}

// For "$count:42", mid drops the seven command characters and toInt gives 42; text that is not a
// number gives 0.
int AndroidLoadThread::countOf(const QString& countLine) { return countLine.mid(kCount.size()).toInt(); }

bool AndroidLoadThread::nextBatch() {
    const QString line = readLine();
    if (line.startsWith(kEnd))
        return false;
    if (!line.startsWith(kBatch))
        refuse(QStringLiteral("invalid command($end:,$batch:), ") + line);
    return true;
}
