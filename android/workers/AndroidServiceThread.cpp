#include "AndroidServiceThread.h"

#include "android/CancelScope.h"
#include "android/simpleprotocol.h"
#include "localdb/AbsLocalDb.h"
#include "gui/ProgressForm.h"

#include <QDeadlineTimer>
#include <QDebug>
#include <QTcpSocket>

#include <algorithm>
#include <climits>

namespace {
// How long a failed job waits for the phone to hang up.
constexpr int kHangUpMs = 1000;
}  // namespace

AndroidServiceThread::AndroidServiceThread(const AndroidDevice* device, AbsLocalDb* db, ProgressForm* progress,
                                           QObject* parent, QString scheme)
    : QThread(parent), device(device), db(db), progress(progress), scheme_(std::move(scheme)) {}

AndroidServiceThread::~AndroidServiceThread() = default;

void AndroidServiceThread::run() {
    CancelScope scope([form = progress] { return form->cancelled(); });
    try {
        runService();
        socket.reset();
        reportSuccess(progress, successText());
        return;
    } catch (int) {
        abandon(false);  // the user closed the dialog: nothing to say
    } catch (const std::exception& e) {
        abandon(true);
        reportError(progress, failureText(QString::fromUtf8(e.what())));
    }
}

void AndroidServiceThread::abandon(bool letPhoneHangUp) {
    if (transactionBegun_) {
        transactionBegun_ = false;
        try {
            db->endTransaction(keep_);
        } catch (const std::exception& e) {
            qWarning() << (keep_ ? "commit of" : "rollback of") << db->filePath() << "failed:" << e.what();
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

void AndroidServiceThread::openService(const QString& service) {
    const QString url =
        QStringLiteral("%1://127.0.0.1:%2/%3").arg(scheme_).arg(simpleprotocol::nextLocalPort()).arg(service);
    socket.reset(device->openService(url, AndroidDevice::kOpenTimeoutMs));
    // A flushed line that the phone does not answer ("$batch:" before a
    // batch's items) would otherwise hold the next write until the phone's
    // delayed acknowledgement: one such wait per batch.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
}

QString AndroidServiceThread::readLine(qsizetype maxBytes) {
    return simpleprotocol::readCommand(socket.get(), -1, maxBytes);
}

QString AndroidServiceThread::expectLine(const QString& prefix) {
    return simpleprotocol::expectCommand(socket.get(), prefix, -1);
}

void AndroidServiceThread::send(const QString& command, const QString& payload, bool flush) {
    simpleprotocol::sendCommand(socket.get(), command, payload, flush, -1);
}

void AndroidServiceThread::refuse(const QString& message) {
    throw simpleprotocol::LocalException(socket.get(), message);
}

void AndroidServiceThread::beginTransaction() {
    db->beginTransaction();
    transactionBegun_ = true;
    keep_ = false;
    transactionAge_.start();
}

void AndroidServiceThread::commit() {
    // A failed commit has rolled back already: nothing is left to undo.
    transactionBegun_ = false;
    db->endTransaction(true);
}

void AndroidServiceThread::keepWrites() {
    keep_ = true;
    if (transactionAge_.elapsed() < kKeepCommitMs)
        return;
    commit();
    beginTransaction();
    keep_ = true;
}

void AndroidServiceThread::checkCancelled() const {
    if (progress->cancelled())
        throw -1;
}

int AndroidServiceThread::percentOf(qint64 n, qint64 total) {
    if (total == 0)
        return -1;
    // A phone that sends far more than it announced must not overflow the int.
    return int(std::clamp(double(n) / double(total) * 100.0, double(INT_MIN), double(INT_MAX)));
}

void AndroidServiceThread::reportItem(qint64 n, qint64 total, const QString& text) const {
    reportProgress(progress, QString(), percentOf(n, total), text);
}
