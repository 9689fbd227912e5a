/*
 * Each row's contact is kept in a _ContactsItemNode root. data asks cellText for display and
 * tooltip text and photoIcon for the Name column's picture, and passes other roles to
 * modelcells::kGreyRows. setContacts sorts before showing, while addContact appends without
 * sorting. rowContacts therefore reads the nodes back rather than the contacts list.
 */
#include "ItemModelContacts.h"

#include "gui/ModelCells.h"
#include "gui/ModelIcons.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <QSize>

#include <algorithm>

namespace {

const pim::_Entity* firstEntity(const pim::_Contact& c, int kind) {
    auto it = c.entities.constFind(kind);
    // The result is null both when the kind is missing and when its list is empty, so callers need
    // to test only one case.
    return it == c.entities.constEnd() || it->isEmpty() ? nullptr : &it->first();
}

// Decodes a JPEG straight at the target width: the decoder skips the detail
// the row icon cannot show, which keeps painting a list of large photos fast.
QImage decodeJpegAtWidth(const QByteArray& bytes, int width) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "JPEG");
    const QSize size = reader.size();
    // An invalid or zero size, as for bytes that are not a JPEG, returns a null image so that the
    // caller can try PNG.
    if (!size.isValid() || size.isEmpty())
        return {};
    // The height keeps the aspect ratio, computed in 64 bits and never below 1: a 1200x1600 photo
    // at width 18 gives 1600*18/1200 = 24.
    reader.setScaledSize(QSize(width, std::max(1, int(qint64(size.height()) * width / size.width()))));
    return reader.read();
}

}  // namespace

ItemModelContacts::ItemModelContacts(QObject* parent) : AbsTreeItemModel(parent) {}

int ItemModelContacts::columnCount(const QModelIndex&) const {
    return ColumnCount;
}

QVariant ItemModelContacts::headerData(int section, Qt::Orientation orientation, int role) const {
    static const QStringList titles{QStringLiteral("Name"), QStringLiteral("Phone"),
                                    QStringLiteral("E-Mail"), QStringLiteral("Address")};
    return orientation == Qt::Horizontal ? modelcells::columnTitle(titles, section, role) : QVariant();
}

QVariant ItemModelContacts::mainPhone(const pim::_Contact& contact) {
    auto it = contact.entities.constFind(pim::ENTITY_PHONE);
    if (it == contact.entities.constEnd() || it->isEmpty())
        return {};
    for (const pim::_Entity& phone : *it)
        if (pim::typeCode(phone.data.value(QStringLiteral("data2"))) == 2)
            return phone.text(QStringLiteral("data1"));
    return it->first().text(QStringLiteral("data1"));
}

QPixmap ItemModelContacts::photoIcon(const pim::_Contact& contact) {
    if (const pim::_Entity* photo = firstEntity(contact, pim::ENTITY_PHOTO)) {
        const QByteArray bytes = photo->data.value(QStringLiteral("data15")).toByteArray();
        if (QImage image = decodeJpegAtWidth(bytes, 18); !image.isNull())
            return QPixmap::fromImage(image);
        // PNG is decoded at full size and then scaled with the fast, unsmoothed transformation.
        if (const QImage image = QImage::fromData(bytes, "PNG"); !image.isNull())
            return QPixmap::fromImage(image.scaledToWidth(18, Qt::FastTransformation));
    }
    // This picture is used when there is no photo entity or neither decoder can read its bytes.
    return rowIcon(icons::path("empty_contact.png"));
}

QVariant ItemModelContacts::cellText(const pim::_Contact& contact, int column) const {
    switch (Column(column)) {
    case Name:
        return contact.fullName;
    case Phone:
        return mainPhone(contact);
    case EMail:
        if (const pim::_Entity* e = firstEntity(contact, pim::ENTITY_EMAIL))
            return e->text(QStringLiteral("data1"));
        return {};
    case Address:
        if (const pim::_Entity* e = firstEntity(contact, pim::ENTITY_ADDRESS))
            return e->data.value(QStringLiteral("data1"));
        return {};
    case ColumnCount:
        break;
    }
    return {};
}

QVariant ItemModelContacts::data(const QModelIndex& index, int role) const {
    const auto* node = static_cast<const _ContactsItemNode*>(cellNode(index));
    if (!node)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return cellText(node->contact, index.column());
    case Qt::DecorationRole:
        // Only the Name column carries the photo, and the icon is decoded on every request for it.
        return index.column() == Name ? QVariant(photoIcon(node->contact)) : QVariant();
    }
    return modelcells::kGreyRows.data(index.row(), role);
}

void ItemModelContacts::setContacts(QList<pim::_Contact>& list) {
    // stable_sort keeps contacts with equal full names in the order they arrived.
    std::stable_sort(list.begin(), list.end(),
                     [](const pim::_Contact& a, const pim::_Contact& b) { return a.fullName < b.fullName; });
    resetRoots<_ContactsItemNode>(contacts, list);
}

QList<pim::_Contact> ItemModelContacts::rowContacts() const {
    QList<pim::_Contact> list;
    list.reserve(roots.size());
    // Every root is cast to _ContactsItemNode, so only nodes of that type may be added as roots.
    for (const _ItemNode* node : roots)
        list.append(static_cast<const _ContactsItemNode*>(node)->contact);
    return list;
}

ItemModelContacts::_ContactsItemNode* ItemModelContacts::addContact(const pim::_Contact& contact) {
    auto* node = new _ContactsItemNode(contact);
    appendRow(nullptr, node);
    return node;
}
