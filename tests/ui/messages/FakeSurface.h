#pragma once
// A conversation-view surface that records what it is given instead of
// showing it; loadFinished is sent by the test when it wants.
#include "ui/messages/BubbleSurface.h"

#include <QStringList>

class FakeSurface : public BubbleSurface {
public:
    void setPage(const QString& html, const QUrl& baseUrl) override {
        pages << html;
        base = baseUrl;
    }
    void scrollToAnchor(const QString& anchor) override { scrolls << anchor; }
    void finishLoad() { emit loadFinished(true); }
    void click(const QUrl& url) { emit linkClicked(url); }

    QStringList pages;
    QUrl base;
    QStringList scrolls;
};
