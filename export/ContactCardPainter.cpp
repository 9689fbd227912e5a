#include "ContactCardPainter.h"

#include "core/ContactLabels.h"

#include <QDate>
#include <QDateTime>
#include <QGuiApplication>
#include <QLocale>
#include <QPagedPaintDevice>

#include <algorithm>

namespace {

constexpr int kMaxRows = 4;

QImage contactPhoto(const pim::_Contact& contact) {
    QImage image;
    const QList<pim::_Entity> photos = contact.entities.value(pim::ENTITY_PHOTO);
    if (!photos.isEmpty()) {
        const QByteArray bytes = photos.first().data.value(QStringLiteral("data15")).toByteArray();
        if (!image.loadFromData(bytes, "JPEG"))
            image.loadFromData(bytes, "PNG");
    }
    if (image.isNull())
        image.load(QStringLiteral(":/res/empty_contact.png"));
    return image;
}

QString birthday(const pim::_Contact& contact) {
    for (const pim::_Entity& e : contact.entities.value(pim::ENTITY_EVENT)) {
        if (pim::typeCode(e.data.value(QStringLiteral("data2"))) != 3)
            continue;
        const QVariant value = e.data.value(QStringLiteral("data1"));
        const QDate date = value.typeId() == QMetaType::QDateTime
                               ? value.toDateTime().date()
                               : QDate::fromString(value.toString().trimmed(), Qt::ISODate);
        return date.isValid() ? QLocale::system().toString(date, QLocale::ShortFormat) : QString();
    }
    return QString();
}

}  // namespace

bool ContactCardPainter::begin(QPagedPaintDevice* printer) {
    printer_ = printer;
    // The painter's origin is the top-left of the page's printable area.
    area_ = QRect(0, 0, printer->width(), printer->height());
    const int e = area_.width();
    columnGap_ = e / 41;
    rowGap_ = e * 45 / 570;
    cardWidth_ = (e - columnGap_) / 2;
    cardHeight_ = cardWidth_ * 10 / 16;
    // As many rows as the page holds, so no card falls off a short page
    // (landscape); the last row may reach into the bottom margin, which lets
    // A4 portrait hold its four rows.
    const int usable = area_.height() + printer->pageLayout().marginsPixels(printer->logicalDpiY()).bottom();
    rows_ = std::clamp((usable + rowGap_) / std::max(1, cardHeight_ + rowGap_), 1, kMaxRows);
    cards_ = 0;
    rowTop_ = area_.top();
    if (!painter_.begin(printer))
        return false;
    painter_.setFont(QGuiApplication::font());
    return true;
}

void ContactCardPainter::paintCard(const pim::_Contact& contact) {
    if (!painter_.isActive())
        return;
    if (cards_ > 0 && cards_ % cardsPerPage() == 0) {
        printer_->newPage();
        rowTop_ = area_.top();
    }
    const bool left = cards_ % 2 == 0;
    const int x = left ? area_.left() : area_.left() + cardWidth_ + columnGap_;
    drawContactCard(painter_, QRect(x, rowTop_, cardWidth_, cardHeight_), contact);
    if (!left)
        rowTop_ += rowGap_ + cardHeight_;
    ++cards_;
}

bool ContactCardPainter::end() { return !painter_.isActive() || painter_.end(); }

void drawContactCard(QPainter& painter, const QRect& rect, const pim::_Contact& contact) {
    const int t = rect.width();
    const int u = rect.height();
    const int f = std::max(1, 12 * t / 339);
    const int g = t / 113;
    const int m = 10 * t / 399;
    const int b = 2 * t / 399;

    painter.save();
    painter.translate(rect.topLeft());
    painter.setClipRect(QRect(0, 0, t, u));
    painter.fillRect(QRect(0, 0, t, u), Qt::white);
    painter.setPen(QPen(QColor(185, 185, 187), b, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawRect(QRect(QPoint(b / 2, b / 2), QPoint(t - 1 - b, u - 1 - b)));

    const QImage photo = contactPhoto(contact).scaled(t / 3, t / 3, Qt::KeepAspectRatio, Qt::FastTransformation);
    painter.drawImage(QPoint(m, m), photo);

    const int x = m + t / 3 + g;
    const int w = t - x - 10;
    int y = m;
    painter.setPen(Qt::black);
    QFont font = painter.font();
    font.setPixelSize(f + f / 7);
    y += drawLabeledText(&painter, &font, x, y, w, contact.fullName, QString(), true) + g;
    font.setPixelSize(f);

    const QList<pim::_Entity> organizations = contact.entities.value(pim::ENTITY_ORGANIZATION);
    if (!organizations.isEmpty()) {
        const pim::_Entity& org = organizations.first();
        QString text = org.text(QStringLiteral("data4"));
        for (const char* key : {"data5", "data1"})
            if (!org.text(QLatin1String(key)).isEmpty())
                text += QLatin1Char(' ') + org.text(QLatin1String(key));
        y += drawLabeledText(&painter, &font, x, y, w, text.trimmed(), QString(), true) + g;
    }
    const bool hasBirthday = std::any_of(
        contact.entities.value(pim::ENTITY_EVENT).cbegin(), contact.entities.value(pim::ENTITY_EVENT).cend(),
        [](const pim::_Entity& e) { return pim::typeCode(e.data.value(QStringLiteral("data2"))) == 3; });
    if (hasBirthday)
        y += drawLabeledText(&painter, &font, x, y, w, QStringLiteral("Birthday:"), birthday(contact), false) + g;
    QList<pim::_Entity> phones = contact.entities.value(pim::ENTITY_PHONE);
    std::stable_sort(phones.begin(), phones.end(), pim::phoneEntityLessThan);
    for (const pim::_Entity& phone : phones.mid(0, 4)) {
        const QString label =
            pim::phoneTypeLabels().value(pim::typeCode(phone.data.value(QStringLiteral("data2")))) + QLatin1Char(':');
        y += drawLabeledText(&painter, &font, x, y, w, label, phone.text(QStringLiteral("data1")), true) + g;
    }
    const QList<pim::_Entity> emails = contact.entities.value(pim::ENTITY_EMAIL);
    if (!emails.isEmpty())
        y += drawLabeledText(&painter, &font, x, y, w, QStringLiteral("E-Mail:"),
                             emails.first().text(QStringLiteral("data1")), true) + g;
    const QList<pim::_Entity> addresses = contact.entities.value(pim::ENTITY_ADDRESS);
    if (!addresses.isEmpty())
        drawLabeledText(&painter, &font, x, y, w, QStringLiteral("Address:"), pim::formatAddress(addresses.first()),
                        false);
    painter.restore();
}

QImage renderContactCard(int width, int height, const pim::_Contact& contact) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(QColor(255, 255, 255));
    QPainter painter(&image);
    painter.setFont(QGuiApplication::font());
    drawContactCard(painter, QRect(0, 0, width, height), contact);
    return image;
}

int drawLabeledText(QPainter* painter, QFont* font, int x, int y, int width, const QString& label,
                    const QString& value, bool sameLine) {
    font->setWeight(QFont::Bold);
    font->setItalic(true);
    painter->setFont(*font);
    const QRect labelRect =
        painter->boundingRect(QRect(x, y, width, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, label);
    painter->drawText(labelRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, label);
    if (value.isEmpty())
        return labelRect.height();
    font->setWeight(QFont::Normal);
    font->setItalic(false);
    painter->setFont(*font);
    const int valueLeft = labelRect.right() + 3;
    if (sameLine) {
        const QRect valueRect(QPoint(valueLeft, labelRect.top()), QPoint(x + width - 2, labelRect.bottom()));
        painter->drawText(valueRect, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, value);
        return labelRect.height();
    }
    const QRect wrapped =
        painter->boundingRect(QRect(valueLeft, y, width, 0), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, value);
    painter->drawText(wrapped, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, value);
    return wrapped.height();
}
