/*
 * Sends the kept messages to the phone in batches and records each one in the cache message
 * database through writer_ once the phone has answered after it. runService frames the run with
 * writer_.begin and end. exchange walks messages_, skipping any message whose logic hash is
 * pending or already recorded. sendMessage and sendAttachment write each message line and its
 * attachments, pictures through sendPicture and other files through sendChunks. confirm writes the
 * pending messages, then empties the pending list and hash set; exchange and the failure path both
 * rely on that.
 */
#include "AndroidRestoreMessagesThread.h"

#include "android/AndroidDevice.h"
#include "android/simpleprotocol.h"
#include "core/MsgAttachment.h"
#include "core/MsgHandle.h"
#include "core/MsgMessage.h"
#include "core/MsgOrder.h"
#include "gui/ProgressForm.h"

#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QTcpSocket>
#include <algorithm>
#include <memory>

namespace {

constexpr int kBatchSize = 100;
constexpr int kLongestSide = 1080;
const QString kDefaultApp = QStringLiteral("$defsmsapp:");

const char* const kDefaultAppTip =
    "Please click \"YES\" to temporarily set our Quillobarte app as your default SMS app when the message pops out "
    "on your Android's screen. Then click the \"OK\" button to start transferring messages to your Android.\n\n"
    "Note: It will resume your default Messaging app settings after transferring messages to Android.";
const char* const kResumeDefaultApp =
    "\nNow please click \"YES\" to resume your default Messaging app settings when the message pops out on your "
    "Android's screen.";

}  // namespace

AndroidRestoreMessagesThread::AndroidRestoreMessagesThread(const AndroidDevice* device,
                                                           const QList<_MsgMessage*>& messages,
                                                           ProgressForm* progress, QObject* parent)
    : AndroidServiceThread(device, nullptr, progress, parent, QStringLiteral("restore")),
      writer_(device->cacheDir(), device->mmc) {
    // Null entries, other item types and messages without a handle are only counted in skipped_
    // and are never sent.
    for (_MsgMessage* m : messages) {
        if (m && m->item_type == 0 && m->handle)
            messages_ << m;
        else
            ++skipped_;
    }
    sortMessages(messages_);
}

AndroidRestoreMessagesThread::~AndroidRestoreMessagesThread() = default;

QString AndroidRestoreMessagesThread::sourceFile(const _MsgAttachment& attachment) {
    if (attachment.localPath.isEmpty())
        return {};
    // The root is the path up to and including the last "file-relay" folder, without its trailing
    // slash: for /a/b/file-relay/x/y.jpg the root is /a/b/file-relay.
    static const QString kRelay = QStringLiteral("/file-relay/");
    const QString path = QDir::cleanPath(QFileInfo(attachment.localPath).absoluteFilePath());
    const qsizetype at = path.lastIndexOf(kRelay);
    if (at < 0)
        return {};
    const QString root = QFileInfo(path.left(at + kRelay.size() - 1)).canonicalFilePath();
    // Both paths are canonical. A link inside the folder that leads out of it fails the prefix
    // test below, and so does a missing file, whose canonical path is empty.
    const QString file = QFileInfo(path).canonicalFilePath();
    if (root.isEmpty() || !file.startsWith(root + QLatin1Char('/')))
        return {};
    return file;
}

QString AndroidRestoreMessagesThread::lineField(const QString& text) {
    QString field = text;
    for (QChar& c : field)
        if (c == QLatin1Char(',') || c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line ||
            c.category() == QChar::Separator_Paragraph)
            c = QLatin1Char('_');
    // A field that the protocol's line check still rejects after the replacements goes out empty.
    return simpleprotocol::isLineSafe(field) ? field : QString();
}

void AndroidRestoreMessagesThread::runService() {
    handled_ = 0;
    unreadable_ = 0;
    switchedApp_ = false;
    unconfirmed_.clear();
    unconfirmedHashes_.clear();
    try {
        reportProgress(progress, tr("IDS_RESTORING_SMS_TO_ANDROID"), 0, QString());
        writer_.begin();
        openService(QStringLiteral("mms2"));
        exchange();
        send(QStringLiteral("$bye:"));
        writer_.end();
    } catch (...) {
        // What the phone answered after stays recorded; the rest may never
        // have reached it.
        unconfirmed_.clear();
        unconfirmedHashes_.clear();
        // writer_.end still runs for what was already confirmed. A std::exception from it is only
        // logged, so the failure that is rethrown is the original one.
        try {
            writer_.end();
        } catch (const std::exception& e) {
            qWarning() << "messages sent to the phone could not be recorded:" << e.what();
        }
        throw;
    }
}

void AndroidRestoreMessagesThread::exchange() {
    const QString answer = expectLine(kDefaultApp);
    // The number after the prefix in the phone's answer decides the case: when it is nonzero, the
    // user must accept the app as the default before the same prefix is sent back.
    if (answer.mid(kDefaultApp.size()).toInt() != 0) {
        reportTipsWait(progress, QString::fromLatin1(kDefaultAppTip));
        send(kDefaultApp);
        switchedApp_ = true;
    }
    const int total = int(messages_.size());
    // With nothing to send, no batch is opened; runService still sends $bye:.
    if (total == 0)
        return;
    checkCancelled();
    while (handled_ < total) {
        // Each batch covers up to 100 messages, so 250 messages make batches ending at 100, 200
        // and 250. A skipped duplicate still takes up a place.
        const int batchEnd = std::min(total, handled_ + kBatchSize);
        send(QStringLiteral("$batch:"));
        while (handled_ < batchEnd) {
            checkCancelled();
            const _MsgMessage& m = *messages_[handled_++];
            reportItem(handled_, total, tr("SMS: %1/%2").arg(handled_).arg(total));
            const QString hash = m.logicHash();
            // The hash set catches a duplicate still pending in this batch, which the database
            // does not hold yet. Once confirm has written a message, the database lookup catches
            // it.
            if (unconfirmedHashes_.contains(hash) || writer_.database().findMessageByLogicHash(hash) != 0)
                continue;  // on the phone already
            sendMessage(m);
            unconfirmed_ << &m;
            unconfirmedHashes_.insert(hash);
            if (!m.attachmentIds().isEmpty())
                confirm();  // the phone acknowledged its last attachment
        }
        send(QStringLiteral("$end:"));
        expectLine(QStringLiteral("$batch:"));
        confirm();
        // After the last batch nothing is left to cancel, so only $bye: and the writer's end
        // follow.
        if (handled_ < total)
            checkCancelled();
    }
}

void AndroidRestoreMessagesThread::sendMessage(const _MsgMessage& m) {
    QList<_MsgAttachment*> attachments = m.attachmentIds();
    attachments.removeAll(nullptr);
    // The date plus kMsgEpochOffset, in seconds, is multiplied by 1000 to give milliseconds. The
    // count is taken after null attachments are dropped, so it matches the $atta: lines that
    // follow.
    const QString fields =
        QStringLiteral("%1,%2,%3,%4,%5,%6")
            .arg((qint64(m.date) + kMsgEpochOffset) * 1000)
            .arg(m.is_from_me != 0 ? 1 : 0)
            .arg(simpleprotocol::encodeField(m.handle->id), simpleprotocol::encodeField(m.plainText()),
                 simpleprotocol::encodeField(m.subject))
            .arg(attachments.size());
    send(QStringLiteral("$sms:"), fields, !attachments.isEmpty());
    for (const _MsgAttachment* a : std::as_const(attachments))
        sendAttachment(*a);
}

void AndroidRestoreMessagesThread::sendAttachment(const _MsgAttachment& a) {
    checkCancelled();
    // The name is the file part of the local path, or of the stored filename when there is no
    // local path.
    const QString name = QFileInfo(a.localPath.isEmpty() ? a.filename : a.localPath).fileName();
    send(QStringLiteral("$atta:"), lineField(a.mime_type) + QLatin1Char(',') + lineField(name));
    const QString path = sourceFile(a);
    // A picture that cannot be decoded as JPEG or PNG, or cannot be re-encoded, falls back to its
    // raw bytes.
    bool sent = false;
    if (!path.isEmpty()) {
        // A picture that is neither JPEG nor PNG goes as it is.
        if (a.mime_type.startsWith(QLatin1String("image"), Qt::CaseInsensitive))
            sent = sendPicture(path, a.mime_type);
        if (!sent)
            sent = sendChunks(path, name);
    }
    // The "." terminator below goes out either way, so the message still arrives, its attachment
    // without data, and the exchange stays in step. A read error part way through sendChunks also
    // ends up here.
    if (!sent) {
        qWarning() << "attachment file not readable, sent without data:" << a.localPath;
        ++unreadable_;
    }
    send(QStringLiteral("."));
    expectLine(QStringLiteral("."));
}

namespace {
// The picture in exactly that format: the reader must not fall back to
// whatever format the bytes are in.
QImage readAs(const QString& path, const char* format) {
    QImageReader reader(path, format);
    reader.setAutoDetectImageFormat(false);
    return reader.read();
}
}  // namespace

bool AndroidRestoreMessagesThread::sendPicture(const QString& path, const QString& mime) {
    QImage image = readAs(path, "jpeg");
    if (image.isNull())
        image = readAs(path, "png");
    if (image.isNull())
        return false;
    // The longer side is scaled down to 1080 and the aspect ratio kept: 4000x3000 becomes
    // 1080x810, and a square goes through scaledToHeight.
    if (std::max(image.width(), image.height()) > kLongestSide)
        image = image.width() > image.height() ? image.scaledToWidth(kLongestSide, Qt::FastTransformation)
                                               : image.scaledToHeight(kLongestSide, Qt::FastTransformation);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // The output format follows the mime type, not the decoded format: a PNG file labelled
    // image/jpeg goes out as JPEG. The whole picture is sent as one data line.
    if (!image.save(&buffer, mime.endsWith(QLatin1String("png"), Qt::CaseInsensitive) ? "PNG" : "JPG"))
        return false;
    sendDataLine(bytes);
    return true;
}

bool AndroidRestoreMessagesThread::sendChunks(const QString& path, const QString& name) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // One buffer serves every attachment. fromRawData below wraps it without copying, which works
    // because sendDataLine encodes the bytes before the next read.
    if (buffer_.isEmpty())
        buffer_.resize(simpleprotocol::kSendBlockBytes);
    const qint64 size = file.size();
    qint64 sent = 0;
    for (;;) {
        const qint64 n = file.read(buffer_.data(), buffer_.size());
        if (n < 0)
            return false;
        // At end of file the method returns true, so an empty file succeeds without sending any
        // data line.
        if (n == 0)
            return true;
        sendDataLine(QByteArray::fromRawData(buffer_.constData(), n));
        sent += n;
        // Sizes are shown in whole kilobytes by integer division: 1536 bytes shows as 1.
        reportProgress(progress, QString(), -1, tr("Sending %1, %L2/%L3 KB").arg(name).arg(sent / 1024).arg(size / 1024));
        checkCancelled();
    }
}

void AndroidRestoreMessagesThread::sendDataLine(const QByteArray& bytes) {
    // Base64 contains no newline, so the trailing newline alone ends the line.
    const QByteArray line = bytes.toBase64() + '\n';
    simpleprotocol::writeAll(socket.get(), line.constData(), line.size(), false, -1);
}

void AndroidRestoreMessagesThread::confirm() {
    for (const _MsgMessage* m : std::as_const(unconfirmed_)) {
        // The cache gets only files that were read for the phone.
        _MsgMessage record = *m;
        // copies owns the attachment copies until writer_.write returns. record's map holds only
        // raw pointers into them, in place of the original pointers that the copy of *m carried.
        std::vector<std::unique_ptr<_MsgAttachment>> copies;
        record.attachments.clear();
        for (auto it = m->attachments.constBegin(); it != m->attachments.constEnd(); ++it) {
            if (!it.value())
                continue;
            copies.push_back(std::make_unique<_MsgAttachment>(*it.value()));
            copies.back()->localPath = sourceFile(*it.value());
            record.attachments.insert(it.key(), copies.back().get());
        }
        writer_.write(record);
    }
    // Clearing after the writes keeps the next confirm from writing a message a second time.
    unconfirmed_.clear();
    unconfirmedHashes_.clear();
}

QString AndroidRestoreMessagesThread::successText() const {
    // handled_ counts every message walked, including the ones skipped as already on the phone.
    QString text = tr("IDS_SUC_RESTORE_%1_SMS_TO_ANDROID").arg(handled_);
    if (skipped_ != 0)
        text += tr("IDS_SKIP_%1_SMS_GROUP_OR_SYS_MESSAGES").arg(skipped_);
    if (unreadable_ != 0)
        text += QLatin1Char('\n') + tr("IDS_SMS_%1_ATTACHMENTS_UNREADABLE").arg(unreadable_);
    if (switchedApp_)
        text += QString::fromLatin1(kResumeDefaultApp);
    return text;
}
