#include "TranslationGate.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

#include <cstring>

TranslationGate::TranslationGate(const char* sourceText, int passing, std::function<bool()> release)
    : sourceText_(sourceText), passing_(passing), release_(std::move(release)) {
    QCoreApplication::installTranslator(this);
}

TranslationGate::~TranslationGate() {
    QCoreApplication::removeTranslator(this);
}

QString TranslationGate::translate(const char*, const char* sourceText, const char*, int) const {
    if (QThread::currentThread() == QCoreApplication::instance()->thread() || !sourceText ||
        std::strcmp(sourceText, sourceText_) != 0)
        return {};
    if (seen_.fetch_add(1) >= passing_) {
        const QDeadlineTimer limit(60000);
        while (!release_() && !limit.hasExpired())
            QThread::msleep(2);
    }
    return {};  // the next translator, or the source text, answers
}
