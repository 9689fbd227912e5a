#pragma once
// The conversation view: shows a message list as chat bubbles, 50 messages a
// page, turns pages through its page links and handles clicked attachment
// links (open a picture or film, save any other file). GUI thread only; it
// points into the page's message store and owns no record.
#include <QList>
#include <QObject>
#include <QString>
#include <QUrl>

class BubbleSurface;
struct _MsgMessage;

class BubbleViewMgr : public QObject {
    Q_OBJECT
public:
    explicit BubbleViewMgr(QObject* parent = nullptr);

    // The surface pages go to (not owned); call before anything is shown.
    void setView(BubbleSurface* view);
    // The database's "file-relay" folder: attachments outside it are missing.
    void setAttachmentRoot(const QString& folder) { attachmentRoot_ = folder; }

    void showBubble(const QList<_MsgMessage*>& messages);
    void scrollToPos(int position);

    int currentPage() const { return currentPage_; }
    int pageCount() const { return pageCount_; }
    const QString& pendingAnchor() const { return pendingAnchor_; }

    // The folder next to which pages of the database whose "file-relay"
    // folder is attachmentRoot are shown: it holds the bubble assets and
    // emoji pictures that pages refer to by relative paths, in the database's
    // message cache (messageCacheOf).
    static QString assetFolder(const QString& attachmentRoot = QString());

public slots:
    void firstPage();
    void previousPage();
    void nextPage();
    void lastPage();
    void onLoadFinish(bool ok);
    void onLinkClicked(const QUrl& url);

protected:
    void renderPage(int page);

private:
    void openOrSave(const QString& file);

    BubbleSurface* view_ = nullptr;
    QList<_MsgMessage*> messages_;
    QString attachmentRoot_;
    int currentPage_ = 0;
    int pageCount_ = 0;
    QString pendingAnchor_;
};
