#include "WebBubbleSurface.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLibrary>
#include <QWidget>

namespace {

using CreateEngine = QObject* (*)(QWidget* parentWidget);

// Loaded once, on the first call; the module stays loaded.
CreateEngine engineFactory() {
    static const CreateEngine create = [] {
        QLibrary module(QCoreApplication::applicationDirPath() + QStringLiteral("/qv_webbubbles"));
        if (!module.load())
            module.setFileName(QStringLiteral(QV_WEBBUBBLES_MODULE));
        const auto f = reinterpret_cast<CreateEngine>(module.resolve("qvCreateWebBubbleEngine"));
        if (!f)
            qWarning() << "the conversation view has no web engine:" << module.errorString();
        return f;
    }();
    return create;
}

}  // namespace

WebBubbleSurface::WebBubbleSurface(QWidget* parentWidget) : BubbleSurface(nullptr) {
    if (const CreateEngine create = engineFactory())
        engine_ = create(parentWidget);
    if (!engine_) {
        setParent(parentWidget);
        return;
    }
    setParent(engine_->parent());
    // By name: the module has its own copy of no class of ours.
    connect(engine_, SIGNAL(linkClicked(QUrl)), this, SIGNAL(linkClicked(QUrl)));
    connect(engine_, SIGNAL(loadFinished(bool)), this, SIGNAL(loadFinished(bool)));
}

QWidget* WebBubbleSurface::widget() { return engine_ ? qobject_cast<QWidget*>(engine_->parent()) : nullptr; }

void WebBubbleSurface::setPage(const QString& html, const QUrl& baseUrl) {
    if (!engine_) {
        QMetaObject::invokeMethod(this, [this] { emit loadFinished(false); }, Qt::QueuedConnection);
        return;
    }
    QMetaObject::invokeMethod(engine_, "setPage", Qt::DirectConnection, Q_ARG(QString, html), Q_ARG(QUrl, baseUrl));
}

void WebBubbleSurface::scrollToAnchor(const QString& anchor) {
    if (engine_)
        QMetaObject::invokeMethod(engine_, "scrollToAnchor", Qt::DirectConnection, Q_ARG(QString, anchor));
}
