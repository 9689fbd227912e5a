/*
 * Edits a whole contact in one scrolling form. Single-valued parts (photo, name, nickname,
 * organization, note) live in _Fields structs. Each struct's load fills widgets from an entity,
 * and its toEntity builds one from base() plus the trimmed widget text. Multi-valued parts go to
 * one entities editor each, and setContact feeds both kinds. A click on the photo label is caught
 * by eventFilter and goes through choosePhoto to setPhoto, while the Delete Photo link resets it.
 */
#include "ContactEditor.h"

#include "AddrEntitiesEditor.h"
#include "DateEntitiesEditor.h"
#include "GenericEntitiesEditor.h"
#include "IMEntitiesEditor.h"
#include "core/ContactLabels.h"
#include "gui/Prompts.h"

#include <QBuffer>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

QString trimmed(const QLineEdit* edit) {
    return edit->text().trimmed();
}

// Decodes as JPEG, else as PNG.
QPixmap decodePicture(const QByteArray& bytes) {
    QPixmap p;
    if (!p.loadFromData(bytes, "JPEG"))
        p.loadFromData(bytes, "PNG");
    return p;
}

}  // namespace

void ContactEditor::_NameFields::load(const pim::_Entity& entity) {
    // The base part is loaded first. The name keys then map data5 to prefix, data2 to first, data4
    // to middle, data3 to last and data6 to suffix.
    _Fields::load(entity);
    prefix->setText(entity.text(QStringLiteral("data5")));
    first->setText(entity.text(QStringLiteral("data2")));
    middle->setText(entity.text(QStringLiteral("data4")));
    last->setText(entity.text(QStringLiteral("data3")));
    suffix->setText(entity.text(QStringLiteral("data6")));
}

pim::_Entity ContactEditor::_NameFields::toEntity() const {
    pim::_Entity e = base();
    e.data[QStringLiteral("data5")] = trimmed(prefix);
    e.data[QStringLiteral("data2")] = trimmed(first);
    e.data[QStringLiteral("data4")] = trimmed(middle);
    e.data[QStringLiteral("data3")] = trimmed(last);
    e.data[QStringLiteral("data6")] = trimmed(suffix);
    // Recomputed from the parts just stored, so data1 matches the edited name.
    e.data[QStringLiteral("data1")] = pim::fullName(e);
    return e;
}

void ContactEditor::_NicknameFields::load(const pim::_Entity& entity) {
    _Fields::load(entity);
    nickname->setText(entity.text(QStringLiteral("data1")));
}

pim::_Entity ContactEditor::_NicknameFields::toEntity() const {
    pim::_Entity e = base();
    // Besides the empty-field case, any change of text resets the type to 1. A loaded "Bob" of
    // type 3 kept as "Bob" stays type 3; edited to "Rob", it becomes type 1.
    const QString text = trimmed(nickname);
    // A nickname the user typed into an empty field is of the default type.
    if (text != source.text(QStringLiteral("data1")) || !e.data.contains(QStringLiteral("data2")))
        e.data[QStringLiteral("data2")] = 1;
    e.data[QStringLiteral("data1")] = text;
    return e;
}

void ContactEditor::_OrganizationFields::load(const pim::_Entity& entity) {
    _Fields::load(entity);
    title->setText(entity.text(QStringLiteral("data4")));
    department->setText(entity.text(QStringLiteral("data5")));
    company->setText(entity.text(QStringLiteral("data1")));
}

pim::_Entity ContactEditor::_OrganizationFields::toEntity() const {
    pim::_Entity e = base();
    // These are the same keys the contact card reads: data4 title, data5 department, data1
    // company.
    e.data[QStringLiteral("data4")] = trimmed(title);
    e.data[QStringLiteral("data5")] = trimmed(department);
    e.data[QStringLiteral("data1")] = trimmed(company);
    return e;
}

void ContactEditor::_NoteFields::load(const pim::_Entity& entity) {
    _Fields::load(entity);
    note->setPlainText(entity.text(QStringLiteral("data1")));
}

pim::_Entity ContactEditor::_NoteFields::toEntity() const {
    pim::_Entity e = base();
    e.data[QStringLiteral("data1")] = note->toPlainText().trimmed();
    return e;
}

void ContactEditor::_PhotoFields::load(const pim::_Entity& entity) {
    _Fields::load(entity);
    setPhoto(entity.data.value(QStringLiteral("data15")).toByteArray());
}

void ContactEditor::_PhotoFields::setPhoto(const QByteArray& bytes) {
    // The bytes are kept even when they do not decode; the label then keeps whatever picture it
    // showed before.
    picture = bytes;
    const QPixmap p = decodePicture(bytes);
    if (!p.isNull())
        label->setPixmap(p.scaledToWidth(64, Qt::FastTransformation));
}

void ContactEditor::_PhotoFields::reset() {
    picture.clear();
    // Clearing the bytes is what removes the photo: toEntity then stores an empty data15.
    label->setPixmap(QPixmap(QStringLiteral(":res/empty_contact.png")).scaledToWidth(64, Qt::FastTransformation));
}

pim::_Entity ContactEditor::_PhotoFields::toEntity() const {
    pim::_Entity e = base();
    e.data[QStringLiteral("data15")] = picture;
    // The hash is taken after data15 is set, so it describes the stored picture.
    e.data[QStringLiteral("data4")] = pim::photoHash(e);
    return e;
}

ContactEditor::ContactEditor(QWidget* parent) : QScrollArea(parent) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    contentWidget = new QWidget(this);
    QPalette pal = palette();
    // The window colour has alpha 0 on both the content and the scroll area, so their background
    // fill paints nothing.
    pal.setBrush(QPalette::All, QPalette::Window, QBrush(QColor(0, 255, 0, 0)));
    contentWidget->setPalette(pal);
    setPalette(pal);

    mainLayout = new QVBoxLayout(contentWidget);
    // SetFixedSize makes the content widget exactly the layout's size hint; resizeEvent enlarges
    // that hint through the header's minimum width.
    mainLayout->setSizeConstraint(QLayout::SetFixedSize);
    mainLayout->setContentsMargins(20, 10, 20, 10);
    mainLayout->setSpacing(3);

    headerWidget = new QWidget(contentWidget);
    auto* header = new QHBoxLayout(headerWidget);
    header->setContentsMargins(0, 0, 0, 0);

    auto* photoColumn = new QWidget(headerWidget);
    auto* photoLayout = new QVBoxLayout(photoColumn);
    photoLayout->setContentsMargins(0, 0, 0, 0);
    photoFields.label = new QLabel(photoColumn);
    // eventFilter recognizes the photo label by this accessible name.
    photoFields.label->setAccessibleName(QStringLiteral("lbPhoto"));
    photoFields.label->setFixedSize(64, 64);
    photoFields.label->installEventFilter(this);
    photoFields.label->setCursor(Qt::PointingHandCursor);
    // Shows the placeholder before any contact is loaded.
    photoFields.reset();
    photoLayout->addWidget(photoFields.label, 0, Qt::AlignLeft | Qt::AlignTop);
    auto* deleteLink = new QLabel(tr("<a href=\"#\">Delete Photo</a>"), photoColumn);
    // linkActivated passes the link text, which resetPhoto ignores.
    connect(deleteLink, &QLabel::linkActivated, this, &ContactEditor::resetPhoto);
    photoLayout->addWidget(deleteLink, 0, Qt::AlignHCenter);
    header->addWidget(photoColumn, 0, Qt::AlignLeft | Qt::AlignTop);

    auto* nameColumn = new QWidget(headerWidget);
    auto* nameLayout = new QVBoxLayout(nameColumn);
    nameLayout->setContentsMargins(0, 0, 0, 0);
    // Each field is appended to the single name column, so the column order is the call order
    // below.
    auto field = [&](const QString& placeholder) {
        auto* edit = new QLineEdit(nameColumn);
        edit->setPlaceholderText(placeholder);
        nameLayout->addWidget(edit);
        return edit;
    };
    nameFields.prefix = field(tr("Prefix"));
    nameFields.first = field(tr("First Name"));
    nameFields.middle = field(tr("Middle Name"));
    nameFields.last = field(tr("Last Name"));
    nameFields.suffix = field(tr("Suffix"));
    nicknameFields.nickname = field(tr("Nickname"));
    organizationFields.title = field(tr("Job Title"));
    organizationFields.department = field(tr("Department"));
    organizationFields.company = field(tr("Company"));
    header->addWidget(nameColumn);
    mainLayout->addWidget(headerWidget);

    phoneEditor = new GenericEntitiesEditor(tr("Phone:"), tr("Phone Number"), pim::phoneTypeLabels(), 2, contentWidget);
    emailEditor =
        new GenericEntitiesEditor(tr("E-Mail:"), tr("E-Mail Address"), pim::emailTypeLabels(), 1, contentWidget);
    eventEditor = new DateEntitiesEditor(tr("Date (year-month-day):"), pim::eventTypeLabels(), 3, contentWidget);
    imEditor = new IMEntitiesEditor(tr("IM:"), 1, 0, contentWidget);
    relationEditor =
        new GenericEntitiesEditor(tr("Relationshp:"), tr("Name"), pim::relationTypeLabels(), 1, contentWidget);
    addressEditor = new AddrEntitiesEditor(tr("Address:"), 1, contentWidget);
    websiteEditor = new GenericEntitiesEditor(tr("Url:"), tr("Url"), pim::websiteTypeLabels(), 1, contentWidget);
    for (QWidget* editor : std::initializer_list<QWidget*>{phoneEditor, emailEditor, eventEditor, imEditor,
                                                           relationEditor, addressEditor, websiteEditor})
        mainLayout->addWidget(editor, 0, Qt::AlignTop);

    auto* notesRow = new QWidget(contentWidget);
    auto* notesLayout = new QHBoxLayout(notesRow);
    notesLayout->setContentsMargins(0, 6, 0, 0);
    notesLayout->setSizeConstraint(QLayout::SetMinAndMaxSize);
    auto* notesLabel = new QLabel(tr("Notes:"), notesRow);
    notesLabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    notesLayout->addWidget(notesLabel, 0, Qt::AlignTop);
    noteFields.note = new QTextEdit(notesRow);
    noteFields.note->setAcceptRichText(false);
    noteFields.note->setMaximumHeight(80);
    notesLayout->addWidget(noteFields.note, 0, Qt::AlignTop);
    mainLayout->addWidget(notesRow, 0, Qt::AlignTop);

    setWidget(contentWidget);
}

ContactEditor::~ContactEditor() = default;

void ContactEditor::setContact(const pim::_Contact& contact) {
    // Returns a pointer to the first entity of kind, or null when the kind is missing or its list
    // is empty. It points into contact, which outlives each use here.
    auto first = [&](int kind) -> const pim::_Entity* {
        auto it = contact.entities.constFind(kind);
        return it == contact.entities.cend() || it->isEmpty() ? nullptr : &it->first();
    };
    auto each = [&](int kind) { return contact.entities.value(kind); };
    // Only the first entity of each single-valued kind is loaded; further entities of these kinds
    // are not.
    if (const pim::_Entity* e = first(pim::ENTITY_PHOTO))
        photoFields.load(*e);
    if (const pim::_Entity* e = first(pim::ENTITY_NAME))
        nameFields.load(*e);
    if (const pim::_Entity* e = first(pim::ENTITY_NICKNAME))
        nicknameFields.load(*e);
    if (const pim::_Entity* e = first(pim::ENTITY_ORGANIZATION))
        organizationFields.load(*e);
    // Nothing is cleared first: fields of absent kinds keep their values, and rows are added after
    // any the editors already hold.
    for (const pim::_Entity& e : each(pim::ENTITY_PHONE))
        phoneEditor->addRow(e);
    for (const pim::_Entity& e : each(pim::ENTITY_EMAIL))
        emailEditor->addRow(e);
    for (const pim::_Entity& e : each(pim::ENTITY_EVENT))
        eventEditor->addRow(e);
    for (const pim::_Entity& e : each(pim::ENTITY_IM))
        imEditor->addRow(e);
    for (const pim::_Entity& e : each(pim::ENTITY_RELATION))
        relationEditor->addRow(e);
    for (const pim::_Entity& e : each(pim::ENTITY_ADDRESS))
        addressEditor->addRow(e);
    for (const pim::_Entity& e : each(pim::ENTITY_WEBSITE))
        websiteEditor->addRow(e);
    if (const pim::_Entity* e = first(pim::ENTITY_NOTE))
        noteFields.load(*e);
}

bool ContactEditor::choosePhoto(const QString& path) {
    // JPEG is tried first, then PNG. A file that is neither leaves the photo unchanged and returns
    // false.
    QImage image;
    if (!image.load(path, "JPEG") && !image.load(path, "PNG"))
        return false;
    // Fits within 320x320 keeping the aspect ratio, scaling either up or down: 1280x960 becomes
    // 320x240 and 100x50 becomes 320x160.
    image = image.scaled(320, 320, Qt::KeepAspectRatio, Qt::FastTransformation);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Re-encoded as JPEG whatever the source format, so a chosen PNG is stored as JPEG bytes.
    image.save(&buffer, "JPEG");
    photoFields.setPhoto(bytes);
    return true;
}

void ContactEditor::resetPhoto(const QString&) {
    photoFields.reset();
}

bool ContactEditor::eventFilter(QObject* watched, QEvent* event) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (widget && widget->accessibleName() == QLatin1String("lbPhoto") && event->type() == QEvent::MouseButtonPress) {
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            const QString path = askOpenFileName(nullptr, QString(), QString(), QStringLiteral("Images (*.png *.jpg)"));
            if (!path.isEmpty())
                choosePhoto(path);
        }
        // Every press on the photo label is consumed. Only the left button opens the picker, and a
        // cancelled picker or an undecodable file changes nothing.
        return true;
    }
    return QScrollArea::eventFilter(watched, event);
}

void ContactEditor::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    // The 40 matches the layout's 20-pixel left and right margins, so the header fills the visible
    // width.
    headerWidget->setMinimumWidth(width() - 40);
}
