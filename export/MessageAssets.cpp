/*
 * Provides the bubble resources and emoji pictures used by both conversation exports. bubbleAsset
 * maps a name into the ":/bubble" resource folder, and copyBubbleAssets copies that folder into an
 * export. writeEmojiPictures scans a page fragment for emoji image tags and saves an emojiPicture
 * for each code. Every failure goes through writeError, which throws a std::runtime_error.
 */
#include "MessageAssets.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QSaveFile>

#include <stdexcept>

namespace {

[[noreturn]] void writeError(const QString& reason) {
    throw std::runtime_error(QStringLiteral("write file error. %1").arg(reason).toUtf8().toStdString());
}

}  // namespace

QString bubbleAsset(const QString& name) { return QStringLiteral(":/bubble/") + name; }

void copyBubbleAssets(const QString& folder) {
    const QDir source(QStringLiteral(":/bubble"));
    for (const QString& name : source.entryList(QDir::Files)) {
        const QString target = QDir(folder).filePath(name);
        // An existing file, or any symlink even if its target is missing, is skipped, so a second
        // export into the same folder keeps the first run's copies.
        if (QFileInfo::exists(target) || QFileInfo(target).isSymLink())
            continue;
        QFile in(source.filePath(name));
        if (!in.copy(target))
            writeError(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(target), in.errorString()));
        // Copies of built-in files come out read-only; the user owns these.
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    }
}

QImage emojiPicture(const QString& code) {
    // A code that does not parse as hex gives 0 and still draws a face, in hue 0.
    const uint value = code.toUInt(nullptr, 16);
    QImage image(20, 20, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Spread neighbouring codes over the colour wheel so that different emoji look different.
    const QColor face = QColor::fromHsv(int((value * 47u) % 360u), 150, 250);
    p.setPen(QPen(face.darker(160), 1));
    p.setBrush(face);
    p.drawEllipse(QRectF(1.5, 1.5, 17, 17));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(60, 50, 40));
    p.drawEllipse(QPointF(7, 8), 1.5, 1.8);
    p.drawEllipse(QPointF(13, 8), 1.5, 1.8);
    p.setPen(QPen(QColor(60, 50, 40), 1.4, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Qt angles are in sixteenths of a degree, and a negative span runs clockwise, so the arc goes
    // from -20 to -160 degrees along the lower half: a smile.
    p.drawArc(QRectF(5.5, 6.5, 9, 8), -20 * 16, -140 * 16);
    return image;
}

void writeEmojiPictures(const QString& html, const QString& folder) {
    static const QLatin1String tag("<img src=\"emoji/");
    // Each search resumes after the last tag's prefix, and a tag with no '.' after it ends the
    // scan; the code is the text between the prefix and the next dot.
    for (qsizetype at = html.indexOf(tag); at >= 0; at = html.indexOf(tag, at)) {
        at += tag.size();
        const qsizetype dot = html.indexOf(QLatin1Char('.'), at);
        if (dot < 0)
            return;
        const QString code = html.mid(at, dot - at);
        const QString target = QDir(folder).filePath(code + QStringLiteral(".png"));
        // An existing picture is skipped, so a code used by many messages is drawn once per
        // folder, and the folder is created only when a picture is needed.
        if (QFileInfo::exists(target))
            continue;
        QDir().mkpath(folder);
        // QSaveFile writes aside and replaces the target only on commit(), so a failed write
        // leaves no partial PNG.
        QSaveFile out(target);
        if (!out.open(QIODevice::WriteOnly) || !emojiPicture(code).save(&out, "PNG") || !out.commit())
            writeError(QStringLiteral("%1: %2").arg(QDir::toNativeSeparators(target), out.errorString()));
    }
}
