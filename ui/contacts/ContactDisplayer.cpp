/*
 * Builds the read-only contact card as a fresh content widget each time a contact is shown.
 * showContact copies the contact and lays out a header of photo and name block. It then adds one
 * section per non-empty kind through addSection, which adds to the layout showContact made, so
 * addSection needs a prior showContact. Clicking a decoded photo is caught by eventFilter, which
 * offers to save it under photoFileName through savePhoto.
 */
#include "ContactDisplayer.h"

#include "core/ContactLines.h"
#include "core/FileUtils.h"
#include "gui/MessageBoxes.h"
#include "gui/Prompts.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QVBoxLayout>

namespace {

QByteArray firstPhoto(const pim::_Contact& contact) {
    const QList<pim::_Entity> photos = contact.entities.value(pim::ENTITY_PHOTO);
    // Returns the first photo entity's data15 bytes, or an empty array when the contact has no
    // photo.
    return photos.isEmpty() ? QByteArray() : photos.first().data.value(QStringLiteral("data15")).toByteArray();
}

// Tries JPEG first, then PNG; bytes that are neither, empty ones included, give a null pixmap.
QPixmap decodePicture(const QByteArray& bytes) {
    QPixmap p;
    if (!p.loadFromData(bytes, "JPEG"))
        p.loadFromData(bytes, "PNG");
    return p;
}

QLabel* textLabel(const QString& text, Qt::TextFormat format, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setTextFormat(format);
    label->setText(text);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setWordWrap(true);
    return label;
}

}  // namespace

ContactDisplayer::ContactDisplayer(QWidget* parent) : QScrollArea(parent) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    clear();
}

void ContactDisplayer::clear() {
    if (contentWidget)
        contentWidget->deleteLater();
    contact = pim::_Contact();
    contentWidget = new QWidget(this);
    // There is no layout until showContact, so addSection must not be called on a cleared card.
    mainLayout = nullptr;
    setWidget(contentWidget);
}

void ContactDisplayer::showContact(const pim::_Contact* shown) {
    if (contentWidget)
        contentWidget->deleteLater();
    // shown must point to a contact; it is dereferenced without a check.
    contact = *shown;
    contentWidget = new QWidget(this);
    mainLayout = new QVBoxLayout(contentWidget);
    mainLayout->setContentsMargins(15, 0, 15, 15);

    auto* header = new QWidget(contentWidget);
    auto* headerLayout = new QHBoxLayout(header);
    auto* photo = new QLabel(header);
    photo->setAccessibleName(QStringLiteral("imgPhoto"));
    photo->setFixedSize(128, 128);
    photo->setStyleSheet(QStringLiteral("border:1px solid #A9A9A9;"));
    const QPixmap picture = decodePicture(firstPhoto(contact));
    // Only a decoded photo gets the click filter and the hand cursor; the placeholder picture
    // cannot be saved.
    if (!picture.isNull()) {
        photo->setPixmap(picture.scaledToWidth(128, Qt::FastTransformation));
        photo->installEventFilter(this);
        photo->setCursor(Qt::PointingHandCursor);
    } else {
        photo->setPixmap(QPixmap(QStringLiteral(":res/empty_contact.png")));
    }
    // For example, "Ann Lee" with nickname "Annie", title "Engineer", department "R&D" and company
    // "Acme" gives four lines: Ann Lee, "Annie", Engineer - R&D, Acme. A department without a
    // title joins the line above it.
    QString nameText = contact.fullName;
    const QList<pim::_Entity> nicknames = contact.entities.value(pim::ENTITY_NICKNAME);
    if (!nicknames.isEmpty() && !nicknames.first().text(QStringLiteral("data1")).isEmpty())
        nameText += QStringLiteral("\n\"") + nicknames.first().text(QStringLiteral("data1")) + QLatin1Char('"');
    const QList<pim::_Entity> organizations = contact.entities.value(pim::ENTITY_ORGANIZATION);
    if (!organizations.isEmpty()) {
        const pim::_Entity& org = organizations.first();
        if (!org.text(QStringLiteral("data4")).isEmpty())
            nameText += QLatin1Char('\n') + org.text(QStringLiteral("data4"));
        if (!org.text(QStringLiteral("data5")).isEmpty())
            nameText += QStringLiteral(" - ") + org.text(QStringLiteral("data5"));
        if (!org.text(QStringLiteral("data1")).isEmpty())
            nameText += QLatin1Char('\n') + org.text(QStringLiteral("data1"));
    }
    // Plain text, so names are never read as markup.
    QLabel* name = textLabel(nameText, Qt::PlainText, header);
    name->setStyleSheet(QStringLiteral("font-size:21px;font-weight:bold;font-style:italic"));
    headerLayout->addWidget(photo, 0, Qt::AlignTop);
    headerLayout->addWidget(name, 0, Qt::AlignTop);
    mainLayout->addWidget(header, 0, Qt::AlignTop);

    auto section = [&](const char* title, int kind, LineFormatter formatter) {
        const QList<pim::_Entity> list = contact.entities.value(kind);
        if (!list.isEmpty())
            addSection(QString::fromLatin1(title), list, formatter);
    };
    section("Phone:", pim::ENTITY_PHONE, pim::formatPhoneLine);
    section("E-Mail:", pim::ENTITY_EMAIL, pim::formatEmailLine);
    section("Date:", pim::ENTITY_EVENT, pim::formatEventLine);
    section("IM:", pim::ENTITY_IM, pim::formatImLine);
    // The first organization is already in the header; only the others get a section.
    if (organizations.size() > 1)
        addSection(QStringLiteral("Organization:"), organizations.mid(1), pim::formatOrganizationLine);
    section("Relationship:", pim::ENTITY_RELATION, pim::formatRelationLine);
    section("Address:", pim::ENTITY_ADDRESS, pim::formatAddressLine);
    section("Website:", pim::ENTITY_WEBSITE, pim::formatWebsiteLine);
    section("Notes:", pim::ENTITY_NOTE, pim::formatNoteLine);

    setWidget(contentWidget);
    // Width follows the scroll area and height the content's size hint, since there is no
    // horizontal scrolling.
    contentWidget->resize(width(), contentWidget->sizeHint().height());
}

void ContactDisplayer::addSection(const QString& title, const QList<pim::_Entity>& entities,
                                  LineFormatter formatter) {
    auto* section = new QWidget(contentWidget);
    section->setStyleSheet(QStringLiteral("font-size:16px;"));
    auto* layout = new QVBoxLayout(section);
    auto* heading = new QLabel(title, section);
    heading->setStyleSheet(QStringLiteral("font-size:18px;font-style:italic;font-weight:bold;"));
    layout->addWidget(heading, 0, Qt::AlignTop);
    // The formatters escape every contact value, so their text is markup.
    for (const pim::_Entity& e : entities)
        layout->addWidget(textLabel(formatter(e), Qt::RichText, section), 0, Qt::AlignTop);
    mainLayout->addWidget(section, 0, Qt::AlignTop);
}

QString ContactDisplayer::photoFileName(const pim::_Contact& contact) {
    QByteArray bytes = firstPhoto(contact);
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    // The format is sniffed from the bytes themselves. Anything but png, including no photo at
    // all, gets ".jpg".
    const QByteArray format = QImageReader::imageFormat(&buffer);
    QString name = safeFileName(contact.fullName);
    if (name.isEmpty())
        name = QStringLiteral("contact");
    return name + (format == "png" ? QStringLiteral(".png") : QStringLiteral(".jpg"));
}

bool ContactDisplayer::savePhoto(const QString& path) const {
    QFile file(path);
    // If open, write or flush fails, the file's error string is shown and the result is false.
    if (!file.open(QIODevice::WriteOnly) || file.write(firstPhoto(contact)) < 0 || !file.flush()) {
        showWarningBox(file.errorString());
        return false;
    }
    return true;
}

bool ContactDisplayer::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    // The accessible name is what tells the photo label apart from other watched objects.
    if (widget && widget->accessibleName() == QLatin1String("imgPhoto") && event->type() == QEvent::MouseButtonPress) {
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            const QString path = askSaveFileName(nullptr, QString(),
                                                 QDir::home().filePath(photoFileName(contact)), QString());
            if (!path.isEmpty())
                savePhoto(path);
        }
        // Every press on the photo is consumed, though only the left button opens the save dialog.
        // A cancelled dialog gives an empty path and saves nothing.
        return true;
    }
    return QScrollArea::eventFilter(watched, event);
}

void ContactDisplayer::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    // Only the width is kept in step; the height set by showContact stays.
    if (contentWidget)
        contentWidget->resize(width(), contentWidget->height());
}
