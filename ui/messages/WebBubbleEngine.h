#pragma once
// The engine side of WebBubbleSurface, built as a module of its own so that
// the web engine is loaded with the first conversation view, not at start.
// The surface reaches it by name only: setPage and scrollToAnchor are
// invokable, linkClicked and loadFinished are its signals. It is a child of
// its view, which is a child of the widget given at creation.
#include <QObject>
#include <QString>
#include <QUrl>

class QWebEngineProfile;
class QWebEngineView;
class QWidget;
class BubbleWebPage;

class WebBubbleEngine : public QObject {
    Q_OBJECT
public:
    explicit WebBubbleEngine(QWidget* parentWidget);

    Q_INVOKABLE void setPage(const QString& html, const QUrl& baseUrl);
    Q_INVOKABLE void scrollToAnchor(const QString& anchor);

signals:
    void linkClicked(const QUrl& url);
    void loadFinished(bool ok);

private:
    QWebEngineView* view_;
    QWebEngineProfile* profile_;
    BubbleWebPage* page_;
};

// The module's one entry: a new engine whose view is a child of parentWidget.
extern "C" Q_DECL_EXPORT QObject* qvCreateWebBubbleEngine(QWidget* parentWidget);
