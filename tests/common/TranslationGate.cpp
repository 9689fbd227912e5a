#include "TranslationGate.h"

#include "TestHelpers.h"

#include <QCoreApplication>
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
        testutil::waitUntil(release_);
    }
    return {};  // the next translator, or the source text, answers
}
