#pragma once
// The conversation view's pages in a web engine view, held on a short
// leash: a clicked link is reported as linkClicked and never followed, every
// other navigation and every new window is refused, only local files load
// (no network), page scripts are off, the profile keeps nothing on disk, and
// anchors are scrolled to by a script of the application's own world. A page
// too big to hand over inline is written to a file beside its base URL (a
// per-user cache folder) and loaded from there.
//
// The engine is large and only this page uses it, so the program does not
// link it: the first surface loads the module holding the engine side
// (WebBubbleEngine), beside the program or where the build made it.
// When the module cannot be loaded the surface shows nothing and reports
// every page as failed.
#include "BubbleEngine.h"
#include "BubbleSurface.h"

class WebBubbleSurface : public BubbleSurface {
    Q_OBJECT
public:
    // Pages bigger than this (UTF-8 bytes) are loaded from a file.
    static constexpr qsizetype kInlineLimit = BubbleEngine::kInlineLimit;

    // The view is a child of parentWidget; this object lives as long as it.
    explicit WebBubbleSurface(QWidget* parentWidget);

    void setPage(const QString& html, const QUrl& baseUrl) override;
    void scrollToAnchor(const QString& anchor) override;
    // The engine's view (a QWebEngineView), null when the module is missing.
    QWidget* widget() override;

private:
    BubbleEngine* engine_ = nullptr;  // the module's object, a child of the view
};
