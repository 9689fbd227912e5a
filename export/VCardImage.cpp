/*
 * Renders the first card of a vCard file as a 200 x 90 JPEG business card and keeps it on disk.
 * renderVCardImage reads and parses the file. summarize() picks out the properties the card shows,
 * and drawCard() paints them beside a photo or a placeholder picture. The picture file is named
 * from the vCard's path, so it is drawn once per path and then reused.
 */
#include "VCardImage.h"

#include "core/FileUtils.h"
#include "core/MsgAttachment.h"
#include "core/ThumbnailImage.h"
#include "export/VCardProperty.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QLocale>
#include <QPainter>
#include <QSaveFile>

namespace {

// The contact data of the card, in the order the card shows it.
struct _VCardSummary {
    QByteArray photo;
    QString fullName;
    QString title;
    QString organization;
    QString birthday;
    QString email;
    QString address;
    QStringList phones;
};

// Each single-value field takes the last matching property. Every TEL is kept, in file order.
// PHOTO keeps the property's raw value bytes, not its text.
_VCardSummary summarize(const VCard& card) {
    _VCardSummary s;
    for (const VCardProperty& p : card) {
        const QString name = p.baseName();
        if (name == QLatin1String("FN"))
            s.fullName = p.text();
        else if (name == QLatin1String("TITLE"))
            s.title = p.text();
        else if (name == QLatin1String("ORG"))
            s.organization = p.text();
        else if (name == QLatin1String("BDAY"))
            s.birthday = p.text();
        else if (name == QLatin1String("EMAIL"))
            s.email = p.text();
        else if (name == QLatin1String("ADR"))
            s.address = p.text();
        else if (name == QLatin1String("TEL"))
            s.phones << p.text();
        else if (name == QLatin1String("PHOTO"))
            s.photo = p.value;
    }
    return s;
}

constexpr int kMargin = 5;
constexpr int kLineGap = 1;
constexpr int kPhotoSize = 47;
// Text starts right of the photo at 5 + 1 + 47 = 53 and runs to x 190, 10 pixels short of the
// card's right edge: 190 - 53 = 137.
constexpr int kTextLeft = kMargin + kLineGap + kPhotoSize;  // 53
constexpr int kTextWidth = 190 - kTextLeft;                 // 137

// One line of the card: a bold italic label, then the value inline (cut at
// the column's end) or wrapped below-right of it. Returns the height used.
int drawCardField(QPainter& p, QFont font, int x, int y, int width, const QString& label, const QString& value,
                  bool inlineValue) {
    // The label is always bold italic. The font is a copy, so the caller's font stays as it was.
    font.setWeight(QFont::Weight(700));
    font.setItalic(true);
    p.setFont(font);
    // A rectangle of height 0 lets boundingRect measure the label's real size at x, y. Its right
    // edge sets where the value starts.
    const QRect l = p.fontMetrics().boundingRect(QRect(x, y, width, 0), Qt::TextSingleLine, label);
    p.drawText(l, Qt::TextSingleLine, label);
    // With no value only the label is drawn. The name and job lines are drawn this way, with their
    // text as the label.
    if (value.isEmpty())
        return l.height();
    font.setWeight(QFont::Normal);
    font.setItalic(false);
    p.setFont(font);
    if (inlineValue) {
        // An inline value starts 3 pixels right of the label and gets the rest of the line, up to
        // 2 pixels before the column's end.
        const QRect v(QPoint(l.right() + 3, l.top()), QPoint(x + width - 2, l.bottom()));
        p.drawText(v, Qt::TextSingleLine, value);
        return l.height();
    }
    // A wrapped value starts 3 pixels right of the label, on the same top. The wrapped value's
    // height is returned, so several lines push the next field further down.
    const QRect v = p.fontMetrics().boundingRect(QRect(l.right() + 3, y, width, 0), Qt::TextWordWrap, value);
    p.drawText(v, Qt::TextWordWrap, value);
    return v.height();
}

QImage drawCard(const _VCardSummary& s) {
    QImage card(200, 90, QImage::Format_ARGB32_Premultiplied);
    card.fill(QColor(219, 226, 237));
    QPainter p(&card);
    QPen border(QColor(185, 185, 187), 1, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    p.setPen(border);
    // Shrinking by one pixel puts the rectangle's right and bottom edges on the last pixel column
    // and row, inside the 200 x 90 image.
    p.drawRect(card.rect().adjusted(0, 0, -1, -1));

    const QSize box(kPhotoSize, kPhotoSize);
    QImage photo;
    if (!s.photo.isEmpty()) {
        // JPEG is tried before PNG. When neither yields an image, or there is no photo, the
        // bundled empty-contact picture is loaded. If that fails as well, no photo is drawn.
        photo = readThumbnailImage(s.photo, "JPEG", box);
        if (photo.isNull())
            photo = readThumbnailImage(s.photo, "PNG", box);
    }
    if (photo.isNull())
        photo.load(QStringLiteral(":res/empty_contact.png"));
    if (!photo.isNull())
        p.drawImage(QPoint(kMargin, kMargin),
                    photo.scaled(box, Qt::KeepAspectRatio, Qt::FastTransformation));

    p.setPen(Qt::black);
    QFont font = QGuiApplication::font();
    // In integer arithmetic 11 + 11 / 7 is 12, so the name is one pixel larger than the 11-pixel
    // fields below it.
    font.setPixelSize(11 + 11 / 7);
    int y = kMargin;
    // Each field moves y down by its height plus a 1-pixel gap.
    y += drawCardField(p, font, kTextLeft, y, kTextWidth, s.fullName, QString(), true) + kLineGap;
    font.setPixelSize(11);
    // Title and organization share one line joined by a space. trimmed() removes that space when
    // the title is empty.
    if (!s.title.isEmpty() || !s.organization.isEmpty()) {
        QString job = s.title;
        if (!s.organization.isEmpty())
            job += QLatin1Char(' ') + s.organization;
        y += drawCardField(p, font, kTextLeft, y, kTextWidth, job.trimmed(), QString(), true) + kLineGap;
    }
    if (!s.birthday.isEmpty()) {
        // Year-month-day, optionally with a time after it.
        const QDate date = QDate::fromString(s.birthday.left(10), Qt::ISODate);
        // Example: 1980-05-17 and 1980-05-17T08:00 are shown in the system's short date format.
        // 1980-05-17X, or a date that does not parse, leaves only the label.
        const QString shown = date.isValid() && (s.birthday.size() == 10 || s.birthday.at(10) == QLatin1Char('T'))
                                  ? QLocale::system().toString(date, QLocale::ShortFormat)
                                  : QString();
        y += drawCardField(p, font, kTextLeft, y, kTextWidth, QStringLiteral("Birthday:"), shown, false) + kLineGap;
    }
    // At most the first four phone numbers are shown.
    for (const QString& phone : s.phones.mid(0, 4))
        y += drawCardField(p, font, kTextLeft, y, kTextWidth, QStringLiteral("Phone:"), phone, true) + kLineGap;
    if (!s.email.isEmpty())
        y += drawCardField(p, font, kTextLeft, y, kTextWidth, QStringLiteral("E-Mail:"), s.email, true) + kLineGap;
    // The address comes last, so its height is not added to y.
    if (!s.address.isEmpty())
        drawCardField(p, font, kTextLeft, y, kTextWidth, QStringLiteral("Address:"), s.address, false);
    p.end();
    return card;
}

}  // namespace

QString renderVCardImage(const QString& path) {
    // A private folder beside the vCard's data: the card shows a person's data.
    const QString target = QDir(messagePictureDir(path)).filePath(md5Hex(path) + QStringLiteral(".jpg"));
    if (QFileInfo(target).isFile())
        return target;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Only the first card of the file is drawn.
    const QList<VCard> cards = parseVCard(file.readAll());
    if (cards.isEmpty())
        return {};
    // Written aside and renamed, so a reader on another thread never finds half a file.
    QSaveFile out(target);
    // When opening or saving fails, the save file is not committed, so nothing appears at target.
    // The path is still returned.
    if (out.open(QIODevice::WriteOnly) && drawCard(summarize(cards.first())).save(&out, "JPEG"))
        out.commit();
    return target;
}
