#pragma once
// What the conversation view needs of the widget that shows its pages: set a
// page, scroll to an anchor, and report clicked links and finished loads.
// The web engine surface is one implementation; tests use a recording one.
#include <QObject>
#include <QString>
#include <QUrl>

class QWidget;

class BubbleSurface : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Replaces the whole page; relative links resolve against baseUrl.
    // loadFinished follows once it shows.
    virtual void setPage(const QString& html, const QUrl& baseUrl) = 0;
    virtual void scrollToAnchor(const QString& anchor) = 0;
    // The widget that shows the pages, for the page's layout; null when the
    // surface shows nothing (tests).
    virtual QWidget* widget() { return nullptr; }

signals:
    // A link the user clicked; the surface itself never follows it.
    void linkClicked(const QUrl& url);
    void loadFinished(bool ok);
};
