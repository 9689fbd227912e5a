/*
 * Wraps the separately loaded web engine module behind BubbleSurface. The first surface resolves
 * the module's factory once, and each surface then asks it for an engine whose link and load
 * reports come back as this object's signals. Without a factory the surface has no widget, ignores
 * anchor requests and reports every page as failed, asynchronously.
 */
#include "WebBubbleSurface.h"

#include <QCoreApplication>
#include <QDebug>
#include <QLibrary>
#include <QPointer>
#include <QWidget>

namespace {

// Loaded once, on the first call; the module stays loaded.
CreateBubbleEngine engineFactory() {
    // The lambda runs only once, and a null result is kept as well, so a module that is missing is
    // not looked for again.
    static const CreateBubbleEngine create = [] {
        QLibrary module(QCoreApplication::applicationDirPath() + QStringLiteral("/qv_webbubbles"));
        if (!module.load())
            module.setFileName(QStringLiteral(QV_WEBBUBBLES_MODULE));
        // resolve loads the library when it is not loaded yet, so the build-time path set above
        // needs no load call of its own.
        const auto f = reinterpret_cast<CreateBubbleEngine>(module.resolve(kCreateBubbleEngineSymbol));
        if (!f)
            qWarning() << "the conversation view has no web engine:" << module.errorString();
        return f;
    }();
    return create;
}

}  // namespace

WebBubbleSurface::WebBubbleSurface(QWidget* parentWidget) : BubbleSurface(nullptr) {
    if (const CreateBubbleEngine create = engineFactory()) {
        // The surface and the engine are both children of the view; a report
        // that comes while the view takes them down reaches nobody.
        const QPointer<WebBubbleSurface> self(this);
        engine_ = create(parentWidget, {[self](const QUrl& url) {
                                            if (self)
                                                emit self->linkClicked(url);
                                        },
                                        [self](bool ok) {
                                            if (self)
                                                emit self->loadFinished(ok);
                                        }});
    }
    // Parented to the engine's view, the surface goes with it; without an engine it hangs on
    // parentWidget instead.
    setParent(engine_ ? engine_->view() : parentWidget);
}

QWidget* WebBubbleSurface::widget() { return engine_ ? engine_->view() : nullptr; }

void WebBubbleSurface::setPage(const QString& html, const QUrl& baseUrl) {
    if (!engine_) {
        // Queued, so the failure arrives after setPage has returned, as a real load's report
        // would.
        QMetaObject::invokeMethod(this, [this] { emit loadFinished(false); }, Qt::QueuedConnection);
        return;
    }
    engine_->setPage(html, baseUrl);
}

void WebBubbleSurface::scrollToAnchor(const QString& anchor) {
    if (engine_)
        engine_->scrollToAnchor(anchor);
}
