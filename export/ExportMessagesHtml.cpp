/*
 * Writes one conversation as an HTML page through a QTextStream on an ExportFile. begin() opens
 * the file and writes the head, write() appends one fragment per message, and end() closes the
 * body, detaches the stream and commits the file, so the calls must come in that order. Each
 * fragment is either a system line or an optional date line followed by chat bubbles. Attachments
 * are copied into the files folder under free names and linked by percent-encoded relative paths.
 * Emoji pictures that a fragment refers to are drawn into the emoji folder before the fragment is
 * written.
 */
#include "ExportMessagesHtml.h"

#include "BuildConfig.h"
#include "core/FileUtils.h"
#include "core/MessageMarkup.h"
#include "core/MsgAttachment.h"
#include "export/BubbleMarkup.h"
#include "export/MessageAssets.h"
#include "export/MessageBubblePainter.h"
#include "export/VCardImage.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QUrl>

#include <stdexcept>

namespace {

// href and label are inserted as given, so callers pass an encoded href and ready markup; an empty
// href, as for a missing file, still yields an anchor around the label.
QString link(const QString& href, const QString& label) {
    return QStringLiteral("<a href=\"%1\">%2</a>").arg(href, label);
}

QString resourceHref(const QString& name) {
    // The whole name is percent-encoded, so a copy named a b".jpg links as files/a%20b%22.jpg and
    // its quote cannot end the attribute.
    return QStringLiteral("files/") + QString::fromLatin1(QUrl::toPercentEncoding(name));
}

}  // namespace

ExportMessagesHtml::ExportMessagesHtml(const QDir& folder, const QString& fileName, ExportFileBatch* batch)
    : folder(folder),
      resourceFolder(folder.filePath(QStringLiteral("files"))),
      file(folder.filePath(fileName), batch) {
    // The files folder is made at construction so copyResource can copy into it; mkpath also
    // creates the export folder itself when it is missing.
    QDir().mkpath(resourceFolder.path());
}

ExportMessagesHtml::~ExportMessagesHtml() = default;

void ExportMessagesHtml::begin() {
    file.open();
    stream.setDevice(file.device());
    stream.setEncoding(QStringConverter::Utf8);
    stream << "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Transitional//EN\" "
              "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-transitional.dtd\">\n"
              "<html xmlns=\"http://www.w3.org/1999/xhtml\">\n"
              "<head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\" />\n"
           << QStringLiteral("<title>%1</title>\n")
                  .arg(messageTextToHtml(QCoreApplication::translate("QObject", buildconfig::productName)))
           << "<link href=\"files/style.css\" type=\"text/css\" rel=\"stylesheet\"/></head><body>\n";
}

void ExportMessagesHtml::write(const _MsgMessage& message) {
    QString fragment;
    // Any non-zero item_type is written as a single sysif line of its display text, with no date
    // line, no bubble and none of its attachments.
    if (message.item_type != 0) {
        fragment = QStringLiteral("<div class=\"sysif\">%1</div>").arg(messageTextToHtml(message.displayText()));
    } else {
        const QString sender = bubbleSenderName(message);
        const bool fromMe = message.is_from_me != 0;
        // A date line is written only when t is more than 60 past the last one written, and only
        // then does the mark move. Example: with a mark at 1000, a message at 1050 shares that
        // line, while one at 1061 gets its own line and becomes the new mark. The first message
        // beats the initial 0.
        const qint64 t = qint64(message.date) + kMsgEpochOffset;
        if (t - lastDateLine > 60) {
            fragment += QStringLiteral("<div class=\"dt\">%1</div>")
                            .arg(message.dateLine());
            lastDateLine = int(t);
        }
        const QString text = bubbleText(message);
        // A message without text still gets one empty text bubble when it has no attachments, so
        // it never disappears; with attachments, only their bubbles show.
        if (!text.isEmpty() || message.attachments.isEmpty())
            fragment += bubbleHtml(messageTextToHtml(text), fromMe, sender);
        // Each attachment gets a bubble of its own, on the same side as the text bubble.
        for (const _MsgAttachment* a : message.attachmentIds())
            fragment += bubbleHtml(attachmentContent(*a), fromMe, sender);
    }
    // Runs before streaming, so every emoji/CODE.png the page names exists; if a picture fails,
    // the throw leaves this fragment unwritten.
    writeEmojiPictures(fragment, folder.filePath(QStringLiteral("emoji")));
    stream << fragment << '\n';
}

QString ExportMessagesHtml::attachmentContent(const _MsgAttachment& a) {
    // A missing file is never copied and leaves href empty, so its label links nowhere.
    const bool haveFile = QFileInfo(a.localPath).isFile();
    const QString href = haveFile ? resourceHref(copyResource(a.localPath)) : QString();
    const QString mime = a.mime_type;
    // Prefixes are matched case-insensitively in a fixed order (image, video, audio, vCard, then
    // exactly text/plain); anything else gets the [ATTACHMENT] label.
    if (mime.startsWith(QLatin1String("image/"), Qt::CaseInsensitive)) {
        // A picture that was not fetched or cannot be read shows the placeholder of the bubble assets.
        const QString thumb = haveFile ? attachmentThumbnail(a) : QString();
        // The thumbnail is shown, and it is copied under its own free name, while the link points
        // at the copied original.
        const QString src = QFileInfo(thumb).isFile() ? resourceHref(copyResource(thumb))
                                                      : QStringLiteral("files/empty_photo.jpg");
        return link(href, QStringLiteral("<img src=\"%1\" style=\"max-width:120px;max-height:120px\" />").arg(src));
    }
    if (mime.startsWith(QLatin1String("video/"), Qt::CaseInsensitive))
        return link(href, QStringLiteral("[VIDEO]"));
    if (mime.startsWith(QLatin1String("audio/"), Qt::CaseInsensitive))
        return link(href, QStringLiteral("[AUDIO]"));
    // renderVCardImage gets the local path even when haveFile is false; when it yields no file,
    // the card shows as a [VCARD] label.
    if (isVCardMimeType(mime)) {
        const QString card = renderVCardImage(a.localPath);
        if (!QFileInfo(card).isFile())
            return link(href, QStringLiteral("[VCARD]"));
        return link(href, QStringLiteral("<img src=\"%1\" style=\"max-width:200px;max-height:200px\" />")
                              .arg(resourceHref(copyResource(card))));
    }
    // Plain text is inlined as escaped UTF-8 rather than linked, although it was already copied
    // above. A missing or unreadable file gives an empty string, which write() still wraps in a
    // bubble.
    if (mime.compare(QLatin1String("text/plain"), Qt::CaseInsensitive) == 0) {
        QFile f(a.localPath);
        if (!haveFile || !f.open(QIODevice::ReadOnly))
            return {};
        return messageTextToHtml(QString::fromUtf8(f.readAll()));
    }
    return link(href, QStringLiteral("[ATTACHMENT]"));
}

QString ExportMessagesHtml::copyResource(const QString& source) {
    // Two attachments with the same file name get separate copies because the target name is made
    // free first.
    const QString target = uniqueFilePath(resourceFolder.filePath(QFileInfo(source).fileName()));
    QFile in(source);
    // A file that is missing or unreadable only loses its copy; one that can
    // be read but not written out means the disk failed.
    if (!in.copy(target) && QFileInfo(source).isReadable() && QFileInfo(source).isFile())
        throw std::runtime_error(QStringLiteral("write file error. %1: %2")
                                     .arg(QDir::toNativeSeparators(target), in.errorString())
                                     .toUtf8()
                                     .toStdString());
    // Only the bare name is returned, which resourceHref prefixes with files/; when an unreadable
    // source was skipped, the unwritten target's name is still returned.
    return QFileInfo(target).fileName();
}

void ExportMessagesHtml::end() {
    // Flushing before detaching moves the buffered text into the device, and commit() comes last,
    // once the stream no longer touches it.
    stream << "</body></html>";
    stream.flush();
    stream.setDevice(nullptr);
    file.commit();
}
