#include "AndroidLoadCallsThread.h"

#include "android/simpleprotocol.h"
#include "core/CallRecord.h"
#include "localdb/LocalCallHistoryDb.h"

#include <QDateTime>

AndroidLoadCallsThread::AndroidLoadCallsThread(const AndroidDevice* device, LocalCallHistoryDb* db,
                                               ProgressForm* progress, QObject* parent)
    : AndroidLoadThread(device, db, progress, parent), calls_(db) {}

_CallRecord AndroidLoadCallsThread::parseCall(const QStringList& fields) {
    _CallRecord call;
    if (fields.size() > 0)
        call.date = QDateTime::fromSecsSinceEpoch(fields[0].toLongLong(), Qt::UTC);
    if (fields.size() > 1) {
        const QString& type = fields[1];
        if (type == QLatin1String("incoming"))
            call.flags = 4;
        else if (type == QLatin1String("outgoing"))
            call.flags = 5;
        else if (type == QLatin1String("rejected") || type == QLatin1String("missed"))
            call.flags = 8;
    }
    if (fields.size() > 2)
        call.address = simpleprotocol::decodeField(fields[2]);
    if (fields.size() > 3)
        call.person = simpleprotocol::decodeField(fields[3]);
    if (fields.size() > 4)
        call.duration = fields[4].toInt();
    return call;
}

void AndroidLoadCallsThread::load() {
    loadItems(QStringLiteral("calls"), QStringLiteral("$call:"), QStringLiteral("invalid command($end:,$call:), "),
              [](int n, int total) { return tr("Calls:%1 / %2").arg(n).arg(total); },
              [this](const QStringList& fields) { calls_->insertCall(parseCall(fields)); });
}
