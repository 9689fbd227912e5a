#pragma once
// The user presses Cancel while a slow device answers one step of a run: the
// nth lockdown step whose name (as FakeDeviceBackend::calls records it)
// starts with step is held until the progress dialog has closed and shown
// again to wait for the worker, then answered. Tells the steps the device was
// asked after the held one and what the dialog said when it showed again.
// Lives on the GUI thread, for one run.
#include "FakeDeviceBackend.h"
#include "TestHelpers.h"
#include "gui/ProgressForm.h"

#include <QDir>
#include <QEvent>
#include <QLabel>
#include <QMetaObject>
#include <QPushButton>

#include <atomic>

class CancelAtStep : public QObject {
public:
    CancelAtStep(FakeDeviceBackend& backend, const QString& udid, const QString& step, int nth)
        : backend_(backend), udid_(udid) {
        FakeDeviceScript script = backend_.script(udid_);
        script.beforeStep = [this, step, nth](const QString& call) {
            if (!call.startsWith(step) || ++seen_ != nth)
                return;
            testutil::waitUntil([this] { return form_.load() != nullptr; });
            heldAt_ = backend_.calls(udid_).size();
            QMetaObject::invokeMethod(form_.load(), "cancel", Qt::QueuedConnection);
            testutil::waitUntil([this] { return shownAgain_.load(); });
        };
        backend_.setScript(udid_, script);
    }
    ~CancelAtStep() override {
        FakeDeviceScript script = backend_.script(udid_);
        script.beforeStep = nullptr;
        backend_.setScript(udid_, script);
    }
    CancelAtStep(const CancelAtStep&) = delete;
    CancelAtStep& operator=(const CancelAtStep&) = delete;

    // The dialog of the run; a page's several dialogs each in turn.
    void watch(ProgressForm& form) {
        form.installEventFilter(this);
        form_ = &form;
    }

    bool held() const { return heldAt_ >= 0; }
    // The device's steps after the held one.
    QStringList stepsAfter() const { return held() ? backend_.calls(udid_).mid(heldAt_) : QStringList(); }
    // Only the end of the step under way: the session it opened stops and
    // its connection goes.
    bool onlyTheStepEnded() const {
        for (const QString& s : stepsAfter())
            if (s != QLatin1String("stopSession") && s != QLatin1String("disconnect"))
                return false;
        return held();
    }

    QString statusShownAgain;
    bool cancelEnabledShownAgain = true;

protected:
    // A form being destroyed still sends events, when it is only a QWidget
    // any more: the watched object is compared before it is taken as a form.
    bool eventFilter(QObject* watched, QEvent* event) override {
        ProgressForm* form = form_.load();
        if (event->type() == QEvent::Show && watched == form && form->cancelled() && !shownAgain_) {
            statusShownAgain = form->findChild<QLabel*>(QStringLiteral("lbStatus"))->text();
            cancelEnabledShownAgain = form->findChild<QPushButton*>(QStringLiteral("btnCancel"))->isEnabled();
            if (const QString dir = qEnvironmentVariable("QV_GRAB_DIR"); !dir.isEmpty())  // to look at it
                form->grab().save(QDir(dir).filePath(QStringLiteral("progressform-shown-again.png")));
            shownAgain_ = true;
        }
        return false;
    }

private:
    FakeDeviceBackend& backend_;
    QString udid_;
    std::atomic<ProgressForm*> form_{nullptr};
    std::atomic<int> seen_{0};
    std::atomic<qsizetype> heldAt_{-1};
    std::atomic<bool> shownAgain_{false};
};
