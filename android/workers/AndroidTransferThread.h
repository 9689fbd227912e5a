#pragma once
// The frame of the threads that move files and media between the computer
// and a phone (or from one phone or iOS device to a phone) under a progress
// dialog: transfer() does the job; run() holds a CancelScope fed with the
// dialog's cancelled flag, so Cancel ends even a wait on a stalled phone
// within CancelScope::kSliceMs, and gives exactly one report, none after a
// cancel. Connections are opened through open(), live on this thread and are
// closed before run() returns (after a failure, gracefully, so the phone
// reads the "$error:" it was sent).
//
// The caller keeps the device records and the dialog alive until its wait
// for the thread has returned.
#include <QList>
#include <QString>
#include <QThread>

#include <memory>
#include <utility>
#include <vector>

class AndroidDevice;
class ProgressForm;
class QTcpSocket;

class AndroidTransferThread : public QThread {
    Q_OBJECT
public:
    ~AndroidTransferThread() override;

protected:
    AndroidTransferThread(ProgressForm* progress, QObject* parent);

    // The job. Throws the integer -1 on a cancel and std::exception on a
    // failure; returns the success text.
    virtual QString transfer() = 0;

    // A ready connection to "<scheme>://127.0.0.1:<fresh port>/<service>" of
    // device, owned by this thread.
    QTcpSocket* open(const AndroidDevice* device, const QString& scheme, const QString& service);
    void checkCancelled() const;
    // trunc(n / total * 100); -1 (the bar stays) for total 0.
    static int percentOf(qint64 n, qint64 total);
    void report(const QString& status, int percent, const QString& text) const;
    // "%L1KB / %L2KB" of done and total bytes.
    static QString kbText(qint64 done, qint64 total);
    // What a success text adds for files left out: " Left out: <n> (<why>)."
    // for each reason counted, in order; empty when none was.
    static QString leftOutText(const QList<std::pair<qint64, QString>>& reasons);

    ProgressForm* progress;

private:
    void run() final;
    void closeAll(bool graceful);

    std::vector<std::unique_ptr<QTcpSocket>> sockets_;
};
