/*
 * Frame for transfer jobs: run() calls transfer() under a CancelScope, closes every connection
 * open() created, then reports once. On a return it reports the success text, on a std::exception
 * the error, and on the integer thrown by a cancel nothing.
 */
#include "AndroidTransferThread.h"

#include "android/AndroidDevice.h"
#include "android/CancelScope.h"
#include "android/simpleprotocol.h"
#include "gui/ProgressForm.h"

#include <QTcpSocket>

#include <algorithm>
#include <climits>

namespace {
// How long a failed job lets a phone read the "$error:" it was sent.
constexpr int kHangUpMs = 1000;
}  // namespace

AndroidTransferThread::AndroidTransferThread(ProgressForm* progress, QObject* parent)
    : QThread(parent), progress(progress) {}

AndroidTransferThread::~AndroidTransferThread() = default;

void AndroidTransferThread::run() {
    CancelScope scope([form = progress] { return form->cancelled(); });
    try {
        const QString text = transfer();
        // Connections are closed before the report, so the dialog learns the outcome only after
        // the phones are let go.
        closeAll(true);
        reportSuccess(progress, text);
    } catch (int) {
        closeAll(false);  // the user closed the dialog: nothing to say
    } catch (const std::exception& e) {
        closeAll(true);
        reportError(progress, e);
    }
}

// graceful asks each phone to close and waits up to kHangUpMs; abort then drops whatever is left,
// and clear() destroys the owned sockets.
void AndroidTransferThread::closeAll(bool graceful) {
    for (const auto& socket : sockets_) {
        if (graceful) {
            socket->disconnectFromHost();
            if (socket->state() != QAbstractSocket::UnconnectedState)
                socket->waitForDisconnected(kHangUpMs);
        }
        socket->abort();
    }
    sockets_.clear();
}

QTcpSocket* AndroidTransferThread::open(const AndroidDevice* device, const QString& scheme, const QString& service) {
    const QString url =
        QStringLiteral("%1://127.0.0.1:%2/%3").arg(scheme).arg(simpleprotocol::nextLocalPort()).arg(service);
    sockets_.emplace_back(device->openService(url, AndroidDevice::kOpenTimeoutMs));
    return sockets_.back().get();
}

void AndroidTransferThread::checkCancelled() const {
    if (progress->cancelled())
        throw -1;
}

int AndroidTransferThread::percentOf(qint64 n, qint64 total) {
    // Example: 3 of 8 gives 37 (37.5 truncated); the clamp keeps a count far beyond total within
    // int.
    if (total <= 0)
        return -1;
    return int(std::clamp(double(n) / double(total) * 100.0, double(INT_MIN), double(INT_MAX)));
}

void AndroidTransferThread::report(const QString& status, int percent, const QString& text) const {
    reportProgress(progress, status, percent, text);
}

// Integer division truncates: 1536 bytes shows as 1KB; %L adds the locale's digit grouping.
QString AndroidTransferThread::kbText(qint64 done, qint64 total) {
    return QStringLiteral("%L1KB / %L2KB").arg(done / 1024).arg(total / 1024);
}

QString AndroidTransferThread::leftOutText(const QList<std::pair<qint64, QString>>& reasons) {
    QString text;
    // Reasons counted 0 add nothing, so {{2, x}, {0, y}} yields only " Left out: 2 (x).".
    for (const auto& [count, why] : reasons)
        if (count > 0)
            text += QLatin1Char(' ') + tr("Left out: %1 (%2).").arg(count).arg(why);
    return text;
}
