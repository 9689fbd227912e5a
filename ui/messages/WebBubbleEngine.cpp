#include "WebBubbleEngine.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonArray>
#include <QSaveFile>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

// Accepts only the page it was given; a clicked link goes to the surface.
class BubbleWebPage : public QWebEnginePage {
public:
    BubbleWebPage(QWebEngineProfile* profile, WebBubbleEngine* surface, QObject* parent)
        : QWebEnginePage(profile, parent), surface_(surface) {}

    QUrl expectedFile;  // the file of the current page when it came from one

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
        if (type == NavigationTypeLinkClicked) {
            // Reported after the engine's call returns, so a slot may set a new page.
            QMetaObject::invokeMethod(surface_, [s = surface_, url] { s->handlers_.linkClicked(url); },
                                      Qt::QueuedConnection);
            return false;
        }
        if (!isMainFrame || type == NavigationTypeFormSubmitted || type == NavigationTypeBackForward)
            return false;
        return url.scheme() == QLatin1String("data") || (!expectedFile.isEmpty() && url == expectedFile);
    }

    QWebEnginePage* createWindow(WebWindowType) override { return nullptr; }

private:
    WebBubbleEngine* surface_;
};

namespace {

// Pages read their style sheet and pictures from local files; nothing else loads.
class LocalOnlyInterceptor : public QWebEngineUrlRequestInterceptor {
public:
    using QWebEngineUrlRequestInterceptor::QWebEngineUrlRequestInterceptor;
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        const QString scheme = info.requestUrl().scheme();
        if (scheme != QLatin1String("file") && scheme != QLatin1String("data"))
            info.block(true);
    }
};

}  // namespace

WebBubbleEngine::WebBubbleEngine(QWidget* parentWidget, Handlers handlers)
    : QObject(nullptr), handlers_(std::move(handlers)), view_(new QWebEngineView(parentWidget)), profile_(new QWebEngineProfile(static_cast<QObject*>(nullptr))) {
    // A profile without a storage name is off the record.
    profile_->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    profile_->setPersistentCookiesPolicy(QWebEngineProfile::NoPersistentCookies);
    profile_->setUrlRequestInterceptor(new LocalOnlyInterceptor(profile_));
    page_ = new BubbleWebPage(profile_, this, view_);
    // Children go in the order they came: the page before its profile.
    profile_->setParent(view_);
    setParent(view_);
    QWebEngineSettings* settings = page_->settings();
    settings->setAttribute(QWebEngineSettings::JavascriptEnabled, false);
    settings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    settings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    settings->setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings->setAttribute(QWebEngineSettings::AutoLoadIconsForPage, false);
    view_->setPage(page_);
    view_->setContextMenuPolicy(Qt::NoContextMenu);
    connect(page_, &QWebEnginePage::loadFinished, this, [this](bool ok) { handlers_.loadFinished(ok); });
    view_->setUrl(QUrl(QStringLiteral("about:blank")));
}

QWidget* WebBubbleEngine::view() { return view_; }

void WebBubbleEngine::setPage(const QString& html, const QUrl& baseUrl) {
    const QByteArray bytes = html.toUtf8();
    if (bytes.size() <= kInlineLimit || !baseUrl.isLocalFile()) {
        page_->expectedFile = QUrl();
        page_->setContent(bytes, QStringLiteral("text/html;charset=UTF-8"), baseUrl);
        return;
    }
    // Too big for a data URL: a file beside the base, so relative paths resolve alike.
    const QString path = QDir(baseUrl.toLocalFile()).filePath(QStringLiteral("bubble-page.html"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        page_->expectedFile = QUrl();
        page_->setContent(QByteArray(), QStringLiteral("text/html;charset=UTF-8"), baseUrl);
        return;
    }
    page_->expectedFile = QUrl::fromLocalFile(path);
    page_->load(page_->expectedFile);
}

void WebBubbleEngine::scrollToAnchor(const QString& anchor) {
    // The anchor goes in as a JSON string literal, never as script text.
    const QByteArray array = QJsonDocument(QJsonArray{anchor}).toJson(QJsonDocument::Compact);
    const QString literal = QString::fromUtf8(array.mid(1, array.size() - 2));
    page_->runJavaScript(
        QStringLiteral("(function(n){var a=document.getElementsByName(n)[0];if(a)a.scrollIntoView();})(%1)").arg(literal),
        QWebEngineScript::ApplicationWorld);
}

BubbleEngine* qvCreateWebBubbleEngine(QWidget* parentWidget, BubbleEngine::Handlers handlers) {
    return new WebBubbleEngine(parentWidget, std::move(handlers));
}
