/*
 * Holds the message list, the current page and the page count, and sends each page from
 * renderBubblePage to the BubbleSurface with the asset folder as its base URL. A page move sets
 * pendingAnchor_ before rendering, and the surface's loadFinished then scrolls to it. A clicked
 * link either turns the page or, for a file inside the attachment root, opens or saves that file.
 */
#include "BubbleViewMgr.h"

#include "BubblePage.h"
#include "BubbleSurface.h"
#include "core/FileUtils.h"
#include "core/MsgAttachment.h"
#include "core/MsgMessage.h"
#include "export/MessageAssets.h"
#include "gui/MessageBoxes.h"
#include "gui/Prompts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <exception>

namespace {

// Files the desktop opens in place; any other attachment is offered for saving.
bool opensInPlace(const QString& file) {
    static const QStringList suffixes =
        QStringLiteral("jpg jpeg png bmp gif mp3 mp4 mov").split(QLatin1Char(' '));
    // Only the suffix decides, case-insensitively: "IMG.JPG" opens, "notes.pdf" is offered for
    // saving.
    return suffixes.contains(QFileInfo(file).suffix(), Qt::CaseInsensitive);
}

// Copies source to target through a temporary file beside target, so that a
// failed copy leaves whatever was at target before.
bool copyWhole(const QString& source, const QString& target) {
    QFile in(source);
    QSaveFile out(target);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
        return false;
    QByteArray chunk;
    // Reads 1 MiB at a time; a short write returns without commit, so target is not replaced.
    while (!(chunk = in.read(1 << 20)).isEmpty())
        if (out.write(chunk) != chunk.size())
            return false;
    // A read error also ends the loop with an empty chunk, so it is checked before commit replaces
    // target.
    return in.error() == QFileDevice::NoError && out.commit();
}

}  // namespace

BubbleViewMgr::BubbleViewMgr(QObject* parent) : QObject(parent) {}

void BubbleViewMgr::setView(BubbleSurface* view) {
    view_ = view;
    connect(view, &BubbleSurface::loadFinished, this, &BubbleViewMgr::onLoadFinish);
    connect(view, &BubbleSurface::linkClicked, this, &BubbleViewMgr::onLinkClicked);
}

QString BubbleViewMgr::assetFolder(const QString& attachmentRoot) {
    // Beside the thumbnails: private to the user, and the bubble assets and
    // emoji pictures are written there once.
    const QString folder = messagePictureDir(attachmentRoot) + QStringLiteral("/bubble-view");
    QDir().mkpath(folder + QStringLiteral("/bubble"));
    try {
        copyBubbleAssets(folder + QStringLiteral("/bubble"));
    } catch (const std::exception&) {
        // A page without its style sheet still shows every text.
    }
    return folder;
}

void BubbleViewMgr::showBubble(const QList<_MsgMessage*>& messages) {
    messages_ = messages;
    if (!messages_.isEmpty()) {
        pageCount_ = bubblePageCount(messages_.size());
        firstPage();
        return;
    }
    // An empty list clears the surface and zeroes both counters, so the page moves have nothing to
    // go to.
    currentPage_ = 0;
    pageCount_ = 0;
    if (view_)
        view_->setPage(QString(), QUrl());
}

void BubbleViewMgr::firstPage() {
    currentPage_ = 1;
    pendingAnchor_ = QStringLiteral("start");
    renderPage(currentPage_);
}

void BubbleViewMgr::previousPage() {
    if (currentPage_ < 2)
        return;
    --currentPage_;
    // Going back lands at the end of the earlier page, where reading left off.
    pendingAnchor_ = QStringLiteral("end");
    renderPage(currentPage_);
}

void BubbleViewMgr::nextPage() {
    if (currentPage_ >= pageCount_)
        return;
    ++currentPage_;
    pendingAnchor_ = QStringLiteral("start");
    renderPage(currentPage_);
}

void BubbleViewMgr::lastPage() {
    currentPage_ = pageCount_;
    pendingAnchor_ = QStringLiteral("end");
    renderPage(currentPage_);
}

void BubbleViewMgr::scrollToPos(int position) {
    if (position < 0 || position >= messages_.size())
        return;
    // Positions are 0-based and pages 1-based: positions 0 and 49 give page 1, and position 50
    // gives 100/50 = 2.
    const int page = (position + kBubblePageSize) / kBubblePageSize;
    pendingAnchor_ = QStringLiteral("sms_%1").arg(messages_[position]->rowid);
    // On the page already shown no load follows, so it scrolls at once; otherwise onLoadFinish
    // scrolls once the new page has loaded.
    if (page == currentPage_) {
        if (view_)
            view_->scrollToAnchor(pendingAnchor_);
        return;
    }
    currentPage_ = page;
    renderPage(page);
}

void BubbleViewMgr::renderPage(int page) {
    if (page < 1 || page > pageCount_ || !view_)
        return;
    const QString html = renderBubblePage(messages_, page, attachmentRoot_);
    const QString folder = assetFolder(attachmentRoot_);
    try {
        writeEmojiPictures(html, folder + QStringLiteral("/emoji"));
    } catch (const std::exception&) {
        // A missing emoji picture shows as a broken image, nothing more.
    }
    // The trailing slash makes the page's relative bubble/ and emoji/ paths resolve inside the
    // asset folder.
    view_->setPage(html, QUrl::fromLocalFile(folder + QLatin1Char('/')));
}

void BubbleViewMgr::onLoadFinish(bool) {
    if (view_)
        view_->scrollToAnchor(pendingAnchor_);
}

void BubbleViewMgr::onLinkClicked(const QUrl& url) {
    const QString path = url.path();
    if (path == QLatin1String("/pre_page")) {
        previousPage();
        return;
    }
    if (path == QLatin1String("/next_page")) {
        nextPage();
        return;
    }
    // Page links match on their path alone; any other link counts only as a file URL.
    if (!url.isLocalFile())
        return;
    const QString local = url.toLocalFile();
    // Checked again against the root, so a file URL outside the file-relay folder only brings a
    // warning.
    const QString file = attachmentFileInside(local, attachmentRoot_);
    if (file.isEmpty()) {
        showWarningBox(QStringLiteral("can not find %1.").arg(QDir::toNativeSeparators(local)));
        return;
    }
    openOrSave(file);
}

void BubbleViewMgr::openOrSave(const QString& file) {
    if (opensInPlace(file)) {
        shellOpen(file);
        return;
    }
    const QString target = askSaveFileName(nullptr, tr("IDS_SAVE_ATTACHMENT"),
                                           QDir::home().filePath(QFileInfo(file).fileName()), QString());
    if (target.isEmpty())
        return;
    // Saving a file onto itself leaves it as it is.
    const bool same = QFileInfo(target).canonicalFilePath() == file;
    if (same || copyWhole(file, target))
        showInfoBox(tr("IDS_SAVE_ATTACHMENT_SUC"));
    else
        showErrorBox(tr("IDS_SAVE_ATTACHMENT_FILE_ERROR"));
}
