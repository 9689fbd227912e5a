#pragma once
// The engine side of WebBubbleSurface, built as a module of its own so that
// the web engine is loaded with the first conversation view, not at start.
// It is a child of its view, which is a child of the widget given at creation.
#include "BubbleEngine.h"

#include <QObject>

class QWebEngineProfile;
class QWebEngineView;
class QWidget;
class BubbleWebPage;

class WebBubbleEngine : public QObject, public BubbleEngine {
public:
    WebBubbleEngine(QWidget* parentWidget, Handlers handlers);

    QWidget* view() override;
    void setPage(const QString& html, const QUrl& baseUrl) override;
    void scrollToAnchor(const QString& anchor) override;

private:
    friend class BubbleWebPage;
    Handlers handlers_;
    QWebEngineView* view_;
    QWebEngineProfile* profile_;
    BubbleWebPage* page_;
};

// The module's one entry: a new engine whose view is a child of parentWidget.
extern "C" Q_DECL_EXPORT BubbleEngine* qvCreateWebBubbleEngine(QWidget* parentWidget, BubbleEngine::Handlers handlers);
