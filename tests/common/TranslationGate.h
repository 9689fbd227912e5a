#pragma once
// Holds a worker thread at a fixed point of its run: every worker report
// translates its progress text, so a translator that blocks on one source
// text pins the worker there until the test has acted (pressed Cancel, say),
// however the threads are scheduled. Installed for its lifetime; translations
// asked for on the GUI thread always pass.
#include <QTranslator>

#include <atomic>
#include <functional>

class TranslationGate : public QTranslator {
public:
    // The first `passing` worker translations of sourceText go through; each
    // later one waits until release() is true (at most a minute, so that a
    // broken test fails instead of hanging).
    TranslationGate(const char* sourceText, int passing, std::function<bool()> release);
    ~TranslationGate() override;

    QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                      int n = -1) const override;
    bool isEmpty() const override { return false; }
    // How many worker translations of sourceText have begun: one past
    // `passing` means the worker is held at the gate.
    int seen() const { return seen_.load(); }

private:
    const char* sourceText_;
    const int passing_;
    const std::function<bool()> release_;
    mutable std::atomic<int> seen_{0};
};
