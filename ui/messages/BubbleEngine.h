#pragma once
// What the web engine module (WebBubbleEngine) gives WebBubbleSurface: a
// plain interface, so the module shares no meta-object of the program's and
// the surface calls it through its virtual functions, not by name. The
// engine lives as long as its view; the handlers are called on the GUI
// thread, a clicked link after the engine's own call has returned.
#include <QString>
#include <QUrl>

#include <functional>

class QWidget;

class BubbleEngine {
public:
    struct Handlers {
        std::function<void(const QUrl&)> linkClicked;
        std::function<void(bool)> loadFinished;
    };

    // Pages bigger than this (UTF-8 bytes) are loaded from a file.
    static constexpr qsizetype kInlineLimit = 1536 * 1024;

    virtual ~BubbleEngine() = default;
    virtual QWidget* view() = 0;
    virtual void setPage(const QString& html, const QUrl& baseUrl) = 0;
    virtual void scrollToAnchor(const QString& anchor) = 0;
};

// The module's one entry: a new engine whose view is a child of parentWidget.
using CreateBubbleEngine = BubbleEngine* (*)(QWidget* parentWidget, BubbleEngine::Handlers handlers);
inline constexpr char kCreateBubbleEngineSymbol[] = "qvCreateWebBubbleEngine";
