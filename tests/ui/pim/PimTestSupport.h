#pragma once
// Shared pieces of the bookmarks, calendar and notes page tests: the English
// catalogue, PNG grabs, a recording address opener and progress dialogs that
// cancel on request.
#include "platform/UrlOpener.h"
#include "gui/ProgressForm.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QTranslator>
#include <QWidget>

#include <gtest/gtest.h>

namespace pimtest {

// Saves what widget shows as a PNG in $QV_GRAB_DIR (when set), to look at.
inline void grab(QWidget* widget, const QString& name) {
    const QString folder = qEnvironmentVariable("QV_GRAB_DIR");
    if (!folder.isEmpty())
        widget->grab().save(QDir(folder).filePath(name));
}

class EnglishCatalogue : public ::testing::Environment {
public:
    void SetUp() override {
        if (translator_.load(QStringLiteral(":/en.qm")))
            QCoreApplication::installTranslator(&translator_);
    }

private:
    QTranslator translator_;
};

class RecordingOpener : public UrlOpener {
public:
    RecordingOpener() { setUrlOpener(this); }
    ~RecordingOpener() override { setUrlOpener(nullptr); }
    bool open(const QUrl& url) override {
        opened.append(url);
        return true;
    }
    QList<QUrl> opened;
};

// Runs a progress dialog, pressing Cancel at once when cancel is set (and
// clearing it); records each dialog's title.
inline int runProgress(QDialog& d, bool& cancel, QStringList& titles) {
    if (auto* status = d.findChild<QLabel*>(QStringLiteral("lbStatus")))
        titles << status->text();
    if (cancel) {
        cancel = false;
        QTimer::singleShot(0, &d, [&d] { d.findChild<QPushButton*>(QStringLiteral("btnCancel"))->click(); });
    }
    return d.exec();
}

}  // namespace pimtest
