#include "VCardImage.h"

#include "core/Contact.h"
#include "core/FileUtils.h"
#include "core/MsgAttachment.h"
#include "export/VCardImport.h"
#include "export/VCardProperty.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSaveFile>

namespace {

QString firstText(const pim::_Contact& c, int kind) {
    for (const pim::_Entity& e : c.entities.value(kind))
        if (const QString t = e.data.value(QStringLiteral("data1")).toString(); !t.isEmpty())
            return t;
    return {};
}

QImage drawCard(const pim::_Contact& contact) {
    QImage card(200, 90, QImage::Format_RGB32);
    card.fill(QColor(219, 226, 237));
    QPainter p(&card);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QColor(176, 184, 199));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(0.5, 0.5, 199, 89), 8, 8);

    const QRect photoRect(8, 15, 60, 60);
    QImage photo;
    for (const pim::_Entity& e : contact.entities.value(pim::ENTITY_PHOTO))
        if (photo.loadFromData(e.data.value(QStringLiteral("data15")).toByteArray()))
            break;
    if (!photo.isNull()) {
        p.drawImage(photoRect, photo.scaled(photoRect.size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation));
    } else {
        // A grey head and shoulders stand in for a missing photo.
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(232, 235, 240));
        p.drawRect(photoRect);
        p.setBrush(QColor(180, 186, 198));
        p.drawEllipse(QPointF(38, 37), 11, 11);
        p.drawChord(QRectF(18, 52, 40, 40), 0, 180 * 16);
    }

    QFont font = QGuiApplication::font();
    font.setPixelSize(13);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::black);
    const QRect text(76, 14, 118, 62);
    p.drawText(QRect(text.left(), text.top(), text.width(), 20), Qt::AlignLeft | Qt::AlignVCenter,
               p.fontMetrics().elidedText(contact.fullName, Qt::ElideRight, text.width()));
    font.setBold(false);
    font.setPixelSize(11);
    p.setFont(font);
    p.setPen(QColor(90, 90, 110));
    int y = text.top() + 22;
    for (const QString& line : {firstText(contact, pim::ENTITY_PHONE), firstText(contact, pim::ENTITY_EMAIL)}) {
        if (line.isEmpty())
            continue;
        p.drawText(QRect(text.left(), y, text.width(), 18), Qt::AlignLeft | Qt::AlignVCenter,
                   p.fontMetrics().elidedText(line, Qt::ElideRight, text.width()));
        y += 18;
    }
    return card;
}

}  // namespace

QString renderVCardImage(const QString& path) {
    const QString target = QDir(messagePictureDir()).filePath(md5Hex(path) + QStringLiteral(".jpg"));
    if (QFileInfo(target).isFile())
        return target;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return target;
    const QList<VCard> cards = parseVCard(file.readAll());
    if (cards.isEmpty())
        return target;
    // Written aside and renamed, so a reader on another thread never finds half a file.
    QSaveFile out(target);
    if (out.open(QIODevice::WriteOnly) && drawCard(VCardImport::contact(cards.first())).save(&out, "JPEG", 90))
        out.commit();
    return target;
}
