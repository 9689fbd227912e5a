#include "AndroidLoadThread.h"

#include "android/CancelScope.h"
#include "android/simpleprotocol.h"
#include "localdb/AbsLocalDb.h"
#include "shell/base/ProgressForm.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QTcpSocket>

#include <algorithm>
#include <climits>

namespace {
const QString kEnd = QStringLiteral("$end:");
const QString kBatch = QStringLiteral("$batch:");
const QString kCount = QStringLiteral("$count:");
// How long a failed load waits for the phone to hang up.
constexpr int kHangUpMs = 1000;
}  // namespace

AndroidLoadThread::AndroidLoadThread(const AndroidDevice* device, AbsLocalDb* db, ProgressForm* progress,
                                     QObject* parent)
    : QThread(parent), device(device), db(db), progress(progress) {}

AndroidLoadThread::~AndroidLoadThread() = default;

void AndroidLoadThread::run() {
    CancelScope scope([form = progress] { return form->cancelled(); });
    try {
        load();
        socket.reset();
        reportSuccess(progress, QString());
        return;
    } catch (int) {
        abandon(false);  // the user closed the dialog: nothing to say
    } catch (const std::exception& e) {
        abandon(true);
        // Peer and database texts go into a rich-text box.
        reportError(progress, simpleprotocol::peerTextHtml(QString::fromUtf8(e.what())));
    }
}

void AndroidLoadThread::abandon(bool letPhoneHangUp) {
    if (transactionBegun_) {
        transactionBegun_ = false;
        try {
            db->endTransaction(false);
        } catch (const std::exception& e) {
            qWarning() << "rollback of" << db->filePath() << "failed:" << e.what();
        }
    }
    if (!socket)
        return;
    // Closing with unread lines of the phone in our buffers resets the
    // connection, and the phone may lose the "$error:" just sent. So read on
    // until the phone hangs up, for a moment at most.
    if (letPhoneHangUp) {
        QDeadlineTimer deadline(kHangUpMs);
        while (socket->state() == QAbstractSocket::ConnectedState && !deadline.hasExpired() &&
               socket->waitForReadyRead(int(deadline.remainingTime())))
            socket->readAll();
    }
    socket->abort();
    socket.reset();
}

void AndroidLoadThread::loadItems(const QString& service, const QString& itemCommand, const QString& itemError,
                                  const std::function<QString(int, int)>& progressText, const ItemStore& store) {
    openService(service);
    beginTransaction();
    const int total = countOf(expectLine(kCount));
    int n = 0;
    while (nextBatch()) {
        for (;;) {
            const QString line = readLine();
            if (line.startsWith(kEnd))
                break;
            if (!line.startsWith(itemCommand))
                refuse(itemError + line);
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

void AndroidLoadThread::openService(const QString& service) {
    const QString url = QStringLiteral("backup://127.0.0.1:%1/%2").arg(simpleprotocol::nextLocalPort()).arg(service);
    socket.reset(device->openService(url, AndroidDevice::kOpenTimeoutMs));
}

QString AndroidLoadThread::readLine() { return simpleprotocol::readCommand(socket.get(), -1); }

QString AndroidLoadThread::expectLine(const QString& prefix) {
    return simpleprotocol::expectCommand(socket.get(), prefix, -1);
}

void AndroidLoadThread::send(const QString& command) {
    simpleprotocol::sendCommand(socket.get(), command, QString(), true, -1);
}

int AndroidLoadThread::countOf(const QString& countLine) { return countLine.mid(kCount.size()).toInt(); }

bool AndroidLoadThread::nextBatch() {
    const QString line = readLine();
    if (line.startsWith(kEnd))
        return false;
    if (!line.startsWith(kBatch))
        refuse(QStringLiteral("invalid command($end:,$batch:), ") + line);
    return true;
}

void AndroidLoadThread::refuse(const QString& message) { throw simpleprotocol::LocalException(socket.get(), message); }

void AndroidLoadThread::beginTransaction() {
    db->beginTransaction();
    transactionBegun_ = true;
}

void AndroidLoadThread::commit() {
    // A failed commit has rolled back already: nothing is left to undo.
    transactionBegun_ = false;
    db->endTransaction(true);
}

void AndroidLoadThread::checkCancelled() const {
    if (progress->cancelled())
        throw -1;
}

int AndroidLoadThread::percentOf(qint64 n, qint64 total) {
    if (total == 0)
        return -1;
    // A phone that sends far more than it announced must not overflow the int.
    return int(std::clamp(double(n) / double(total) * 100.0, double(INT_MIN), double(INT_MAX)));
}

void AndroidLoadThread::reportItem(qint64 n, qint64 total, const QString& text) const {
    reportProgress(progress, QString(), percentOf(n, total), text);
}
