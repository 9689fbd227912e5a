/*
 * A frameless progress dialog that worker threads drive through free functions. Progress reports
 * are merged under a mutex and shown on the GUI thread at most about once a frame; errors,
 * successes and tips reach it through post(). The dialog ends through errorOccurred, succeed or
 * Cancel, and the closing_ flag drops later end requests. A finish with result 0 marks it
 * cancelled and runs every registered CancelHook under hookLock_. reportTipsWait blocks the worker
 * until its tip is closed and throws -1 on cancellation.
 */
#include "ProgressForm.h"

#include "gui/AppStyle.h"
#include "gui/MessageBoxes.h"

#include <QLabel>
#include <QMetaObject>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <QTimer>

#include <QTextBoundaryFinder>

#include <algorithm>

namespace {

// text as a line of width pixels shows it wrapped: a stretch between two
// line-break opportunities that is wider than the line (a long file name)
// loses its middle to an ellipsis, so that no line is cut at its end.
QString wrappable(const QString& text, const QFontMetrics& metrics, int width) {
    // Each stretch between boundaries is elided on its own: at a narrow width "copy
    // verylongname.jpg" keeps "copy " and shows the name as its two ends around an ellipsis.
    QString out;
    QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, text);
    qsizetype from = 0;
    while (breaks.toNextBoundary() != -1) {
        // The last boundary is the end of the text, so every character lands in some stretch.
        const qsizetype to = breaks.position();
        out += metrics.elidedText(text.mid(from, to - from), Qt::ElideMiddle, width);
        from = to;
    }
    return out;
}

}  // namespace

ProgressForm::ProgressForm(const QString& title, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), movable_(this), ui(std::make_unique<Ui>()) {
    setObjectName(QStringLiteral("ProgressForm"));
    resize(350, 122);
    setStyleSheet(appStyleSheet());

    ui->lbStatus = new QLabel(this);
    ui->lbStatus->setObjectName(QStringLiteral("lbStatus"));
    ui->lbStatus->setGeometry(20, 20, 311, 16);
    ui->lbStatus->setTextFormat(Qt::PlainText);  // statuses quote file and device names
    // Word wrap, with the label's height adjusted in setStatus.
    ui->lbStatus->setWordWrap(true);

    ui->progressBar = new QProgressBar(this);
    ui->progressBar->setObjectName(QStringLiteral("progressBar"));
    ui->progressBar->setGeometry(20, 40, 321, 23);
    ui->progressBar->setValue(0);
    ui->progressBar->setTextVisible(true);
    ui->progressBar->setOrientation(Qt::Horizontal);
    ui->progressBar->setTextDirection(QProgressBar::TopToBottom);

    ui->lbProgress = new QLabel(this);
    ui->lbProgress->setObjectName(QStringLiteral("lbProgress"));
    ui->lbProgress->setGeometry(25, 70, 281, 20);
    ui->lbProgress->setAlignment(Qt::AlignCenter);
    ui->lbProgress->setTextFormat(Qt::PlainText);

    ui->btnCancel = new QPushButton(this);
    ui->btnCancel->setObjectName(QStringLiteral("btnCancel"));
    ui->btnCancel->setGeometry(130, 90, 75, 23);
    ui->btnCancel->setText(tr("Cancel"));

    setWindowTitle(title);
    // The title is also the first status; setStatus comes after all widgets exist, as it moves the
    // ones below the status line.
    setStatus(title);

    // finished is emitted by every done() call, so cancellation, errors and success all pass
    // through onFinish.
    connect(this, &QDialog::finished, this, &ProgressForm::onFinish);
    connect(ui->btnCancel, &QPushButton::pressed, this, &ProgressForm::cancel);
}

ProgressForm::~ProgressForm() = default;

void ProgressForm::setCancelEnabled(bool enabled) {
    ui->btnCancel->setEnabled(enabled);
}

void ProgressForm::showWhileWorkerEnds() {
    QString wait;
    {
        const std::lock_guard<std::mutex> guard(hookLock_);
        // When several hooks have a wait status, the last one listed wins.
        for (const CancelHook* hook : std::as_const(hooks_))
            if (!hook->waitStatus_.isEmpty())
                wait = hook->waitStatus_;
    }
    if (!wait.isEmpty())
        setStatus(wait);
    setCancelEnabled(false);
    // Modality is set before show(), as Qt applies it when the window is shown.
    setWindowModality(Qt::ApplicationModal);
    show();
}

void ProgressForm::setStatus(const QString& text) {
    constexpr int kLineHeight = 16;
    QLabel* status = ui->lbStatus;
    // The label's font metrics are only right once the style sheet has been applied.
    status->ensurePolished();  // the style sheet's font decides the wrap
    const QString shown = wrappable(text, status->fontMetrics(), status->width());
    status->setText(shown);
    // The tooltip carries the full text only when something was elided.
    status->setToolTip(shown == text ? QString() : text);
    // At least one line of 16 pixels: a 16-pixel label needing 32 for two lines gives grow 16,
    // moving the three widgets below and the dialog's bottom down by 16; a shorter text gives a
    // negative grow and shrinks them back.
    const int grow = std::max(kLineHeight, status->heightForWidth(status->width())) - status->height();
    if (grow == 0)
        return;
    status->resize(status->width(), status->height() + grow);
    for (QWidget* below : {static_cast<QWidget*>(ui->progressBar), static_cast<QWidget*>(ui->lbProgress),
                           static_cast<QWidget*>(ui->btnCancel)})
        below->move(below->pos() + QPoint(0, grow));
    resize(width(), height() + grow);
}

// Empty, like reject(), so Enter and Escape do not close the dialog; it ends only through done().
void ProgressForm::accept() {}

void ProgressForm::reject() {}

void ProgressForm::updateProgress(const QString& status, int curProgress, const QString& progressText) {
    if (!status.isEmpty())
        setStatus(status);
    // A negative percent keeps the bar where it is.
    const int value = curProgress < 0 ? ui->progressBar->value() : curProgress;
    ui->progressBar->setValue(value);
    // With no text given, 40 shows as "Progress:40%".
    ui->lbProgress->setText(progressText.isEmpty() ? QStringLiteral("Progress:%1%").arg(value) : progressText);
}

void ProgressForm::errorOccurred(const BoxText& err) {
    // Once the dialog is ending, later errors are dropped, so only the first end shows a box.
    if (closing_)
        return;
    closing_ = true;
    showErrorBox(err);
    // Result 0: onFinish marks the dialog cancelled and runs the hooks, after the user has closed
    // the error box.
    done(0);
}

void ProgressForm::succeed(const BoxText& tipsStr) {
    if (closing_)
        return;
    closing_ = true;
    if (!tipsStr.isEmpty())
        showInfoBox(tipsStr);
    done(1);
}

void ProgressForm::onFinish(int result) {
    // Every result 0 counts as cancelled, errors included.
    cancelled_ = result == 0;
    closing_ = true;
    if (result != 0)
        return;
    const std::lock_guard<std::mutex> guard(hookLock_);
    // Actions run under hookLock_, so a hook being destroyed on a worker waits for them; an action
    // must not create or destroy a hook of this form, as std::mutex is not recursive.
    for (CancelHook* hook : std::as_const(hooks_))
        hook->action_();
}

ProgressForm::CancelHook::CancelHook(ProgressForm* form, std::function<void()> action, QString waitStatus)
    : form_(form), action_(std::move(action)), waitStatus_(std::move(waitStatus)) {
    if (!form_)
        return;
    const std::lock_guard<std::mutex> guard(form_->hookLock_);
    // The check and the append share onFinish's lock, so a hook created around the cancellation is
    // not missed: either it sees the flag here or onFinish finds it listed.
    if (form_->cancelled())
        action_();
    // Listed even then, for its wait status: the dialog's one finish with 0 is over.
    form_->hooks_.append(this);
}

ProgressForm::CancelHook::~CancelHook() {
    if (!form_)
        return;
    const std::lock_guard<std::mutex> guard(form_->hookLock_);
    // Once removed, onFinish no longer calls this action; the lock waits for a loop that is
    // running.
    form_->hooks_.removeOne(this);
}

void ProgressForm::tipsWait(const BoxText& info) {
    // After the dialog finished, the worker is released by the cancelled flag.
    if (!closing_)
        showInfoBox(info);
    // Cleared only after the box is closed; the worker in reportTipsWait polls this flag.
    waiting_ = false;
}

void ProgressForm::cancel() {
    if (closing_)
        return;
    // Emitted before done(), so receivers run before the hooks.
    emit userCacel();
    done(0);
}

namespace {

// The least time between two shown reports of a worker: about a frame.
constexpr int kProgressPaceMs = 16;

// Off by default, so worker reports are paced.
std::atomic<bool> everyReportShown{false};

}  // namespace

// Returns the previous setting so that it can be restored.
bool setEveryProgressReportShown(bool every) { return everyReportShown.exchange(every); }

void ProgressForm::postProgress(const QString& status, int percent, const QString& text) {
    if (everyReportShown) {
        post(this, &ProgressForm::updateProgress, status, percent, text);
        return;
    }
    // On the GUI thread the report is shown right away.
    const bool here = QThread::currentThread() == thread();
    bool queue = false;
    {
        const std::lock_guard<std::mutex> guard(progressLock_);
        if (pendingProgress_) {
            // What showing the two in turn leaves: an empty status keeps the
            // line before, a negative percent the bar before.
            Progress& pending = *pendingProgress_;
            // Example: pending ("Copying a", 40, "") and then ("", -1, "2 of 5") leave ("Copying
            // a", 40, "2 of 5").
            if (!status.isEmpty())
                pending.status = status;
            if (percent >= 0)
                pending.percent = percent;
            pending.text = text;
        } else {
            pendingProgress_ = Progress{status, percent, text};
        }
        // At most one paceProgress chain at a time; progressPaced_ stays true while it runs.
        queue = !here && !progressPaced_;
        if (queue)
            progressPaced_ = true;
    }
    if (here)
        showPendingProgress();
    else if (queue)
        QMetaObject::invokeMethod(this, [this] { paceProgress(); }, Qt::QueuedConnection);
}

void ProgressForm::showPendingProgress() {
    std::optional<Progress> report;
    {
        const std::lock_guard<std::mutex> guard(progressLock_);
        // The swap empties the pending slot under the lock, and the widgets are updated outside
        // it.
        report.swap(pendingProgress_);
    }
    if (report)
        updateProgress(report->status, report->percent, report->text);
}

void ProgressForm::paceProgress() {
    {
        const std::lock_guard<std::mutex> guard(progressLock_);
        // Ended under the lock: a report made after this queues a call of its own.
        if (!pendingProgress_) {
            progressPaced_ = false;
            return;
        }
    }
    showPendingProgress();
    // The next turn checks again, so worker reports are shown at most once per 16 ms and the chain
    // stops on the first turn with nothing pending.
    QTimer::singleShot(kProgressPaceMs, this, [this] { paceProgress(); });
}

void reportProgress(ProgressForm* form, const QString& status, int percent, const QString& text) {
    // A null form is ignored, so workers can report without a dialog.
    if (form)
        form->postProgress(status, percent, text);
}

void reportError(ProgressForm* form, const BoxText& message) {
    if (form)
        ProgressForm::post(form, &ProgressForm::errorOccurred, message);
}

void reportSuccess(ProgressForm* form, const BoxText& message) {
    if (form)
        ProgressForm::post(form, &ProgressForm::succeed, message);
}

void reportTipsWait(ProgressForm* form, const BoxText& info) {
    if (!form)
        return;
    // -1 is thrown as an int to unwind the worker on cancellation.
    if (form->cancelled())
        throw -1;
    // Set on the worker before the post, so the GUI's clearing in tipsWait cannot come first.
    form->waiting_ = true;
    ProgressForm::post(form, &ProgressForm::tipsWait, info);
    while (form->waiting()) {
        if (form->cancelled())
            throw -1;
        // Polls every 200 ms, checking for cancellation each time.
        QThread::msleep(200);
    }
    if (form->cancelled())  // the dialog ended while the tip was pending
        throw -1;
}
