/*
 * Checks the contacts list model under Qt's model tester: which phone is shown as the main one,
 * sorting by name, cell texts, headers, row colours, photo decorations, and adding and removing
 * rows. Each test builds contacts with the entity and contact helpers, passes a list to
 * setContacts, and reads the results back through the modeltest helpers text, background and
 * decoration. The fixture's tester watches every signal the model sends and aborts on the first
 * inconsistency. setContacts takes the caller's list and sorts it in place, so the tests check
 * order both in that list and in model.contacts.
 */
#include "ui/contacts/ItemModelContacts.h"

#include "TestHelpers.h"
#include "tests/gui/ModelTestUtil.h"

#include <QAbstractItemModelTester>
#include <QBuffer>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using namespace modeltest;

// Keys are converted from Latin-1. Values keep their QVariant type, so "2" stays a string and 2
// stays an int, which the phone cases depend on.
pim::_Entity entity(std::initializer_list<std::pair<const char*, QVariant>> fields) {
    pim::_Entity e;
    for (const auto& [k, v] : fields)
        e.data.insert(QString::fromLatin1(k), v);
    return e;
}

// Id 0 and no entities, only a full name; each test adds the entities it needs.
pim::_Contact contact(const QString& name) {
    return pim::_Contact(0, {}, name);
}

// One parameter row. name becomes the test's suffix, an empty phones list means no phone entry is
// set at all, and an invalid shown means no main phone is expected.
struct PhoneCase {
    const char* name;
    QList<pim::_Entity> phones;
    QVariant shown;
};

class ContactPhone : public ::testing::TestWithParam<PhoneCase> {};

TEST_P(ContactPhone, MobileFirstElseFirstPhone) {
    pim::_Contact c = contact(QStringLiteral("X"));
    // Assigning only when non-empty makes the "none" case a contact with no phone key, not one
    // with an empty list.
    if (!GetParam().phones.isEmpty())
        c.entities[pim::ENTITY_PHONE] = GetParam().phones;
    EXPECT_EQ(ItemModelContacts::mainPhone(c), GetParam().shown);
}

// In these cases the entry typed 2 wins whether the 2 is an int or a string ("222" over an earlier
// "111"). Without it the first entry wins. A non-numeric type such as "cell" does not count, so
// "666" beats the earlier "555".
INSTANTIATE_TEST_SUITE_P(
    Contacts, ContactPhone,
    ::testing::Values(
        PhoneCase{"mobileAmongOthers",
                  {entity({{"data1", "111"}, {"data2", 1}}), entity({{"data1", "222"}, {"data2", "2"}}),
                   entity({{"data1", "333"}, {"data2", 3}})},
                  QStringLiteral("222")},
        PhoneCase{"noMobile", {entity({{"data1", "111"}, {"data2", 1}}), entity({{"data1", "333"}, {"data2", 3}})},
                  QStringLiteral("111")},
        PhoneCase{"typeMissing", {entity({{"data1", "444"}})}, QStringLiteral("444")},
        PhoneCase{"typeNotNumeric", {entity({{"data1", "555"}, {"data2", "cell"}}), entity({{"data1", "666"}, {"data2", 2}})},
                  QStringLiteral("666")},
        PhoneCase{"none", {}, QVariant()}),
    [](const auto& i) { return std::string(i.param.name); });

// Encodes a one-colour image into memory in the given format, as a photo entity carries it. The
// 36x36 default lets the tests check that the model scales it to 18 pixels.
QByteArray encoded(QColor color, const char* format, QSize size = {36, 36}) {
    QImage img(size, QImage::Format_RGB32);
    img.fill(color);
    QByteArray bytes;
    QBuffer buf(&bytes);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, format);
    return bytes;
}

class ContactsModel : public ::testing::Test {
protected:
    ItemModelContacts model;
    // Declared after the model, so it is built after it and destroyed before it. Fatal mode stops
    // the test at the first model inconsistency.
    QAbstractItemModelTester tester{&model, QAbstractItemModelTester::FailureReportingMode::Fatal};
};

// A case-sensitive compare gives Alice, alice, bob, because 'A' < 'a' < 'b'.
TEST_F(ContactsModel, SortsByNameCaseSensitivelyAndSharesTheList) {
    QList<pim::_Contact> list{contact(QStringLiteral("bob")), contact(QStringLiteral("Alice")), contact(QStringLiteral("alice"))};
    model.setContacts(list);
    // The caller's own list is reordered, which shows the sort runs on the list that was passed
    // in.
    EXPECT_EQ(list[0].fullName, QStringLiteral("Alice"));
    EXPECT_EQ(list[1].fullName, QStringLiteral("alice"));
    EXPECT_EQ(list[2].fullName, QStringLiteral("bob"));
    ASSERT_EQ(model.rowCount(), 3);
    EXPECT_EQ(text(model, 0, 0), QStringLiteral("Alice"));
    // The tooltip repeats the name of the last row, "bob".
    EXPECT_EQ(text(model, 2, 0, {}, Qt::ToolTipRole), QStringLiteral("bob"));
    EXPECT_EQ(model.contacts.size(), 3);
    EXPECT_EQ(model.contacts[1].fullName, QStringLiteral("alice"));
}

// Ann has two e-mails and a one-line address entity. Bob's only address field is data4.
TEST_F(ContactsModel, CellsHeadersAndRowLook) {
    pim::_Contact full = contact(QStringLiteral("Ann"));
    full.entities[pim::ENTITY_EMAIL] = {entity({{"data1", "a@x.org"}}), entity({{"data1", "b@x.org"}})};
    full.entities[pim::ENTITY_ADDRESS] = {entity({{"data1", "1 Main St\nTown"}})};
    pim::_Contact bare = contact(QStringLiteral("Bob"));
    bare.entities[pim::ENTITY_ADDRESS] = {entity({{"data4", "street only"}})};
    QList<pim::_Contact> list{full, bare};
    model.setContacts(list);
    // Only the first of the two addresses is shown.
    EXPECT_EQ(text(model, 0, 2), QStringLiteral("a@x.org"));
    EXPECT_EQ(text(model, 0, 3), QStringLiteral("1 Main St\nTown"));
    // Bob has no phone and no e-mail, and his address lacks data1, so the phone, e-mail and
    // address cells are all invalid, not empty strings.
    for (int column : {1, 2, 3})
        EXPECT_FALSE(model.index(1, column).data().isValid()) << column;
    // Backgrounds alternate: even rows 250,250,250 and odd rows white.
    EXPECT_EQ(background(model, 0), QColor(250, 250, 250));
    EXPECT_EQ(background(model, 1), QColor(255, 255, 255));
    EXPECT_EQ(model.index(1, 2).data(Qt::SizeHintRole).toSize(), QSize(0, 25));
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QStringLiteral("Name"));
    EXPECT_EQ(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("E-Mail"));
    EXPECT_FALSE(model.headerData(0, Qt::Vertical).isValid());
    EXPECT_FALSE(model.index(0, 1).data(Qt::DecorationRole).isValid());
    // Cells give no EditRole data.
    EXPECT_FALSE(model.data(model.index(0, 0).siblingAtColumn(0), Qt::EditRole).isValid());
}

// Sorting A, AA, B, C puts the rows in the order PNG, JPEG, junk, none.
TEST_F(ContactsModel, PhotoOrEmptyContactPicture) {
    pim::_Contact withPng = contact(QStringLiteral("A"));
    withPng.entities[pim::ENTITY_PHOTO] = {entity({{"data15", encoded(Qt::red, "PNG")}})};
    pim::_Contact withJpeg = contact(QStringLiteral("AA"));
    withJpeg.entities[pim::ENTITY_PHOTO] = {entity({{"data15", encoded(Qt::blue, "JPEG", {400, 200})}})};
    pim::_Contact withJunk = contact(QStringLiteral("B"));
    withJunk.entities[pim::ENTITY_PHOTO] = {entity({{"data15", QByteArray("not a picture")}})};
    pim::_Contact without = contact(QStringLiteral("C"));
    QList<pim::_Contact> list{withPng, withJunk, without, withJpeg};
    model.setContacts(list);
    const QImage photo = decoration(model, 0);
    // The 36-pixel PNG is shown 18 wide.
    ASSERT_EQ(photo.width(), 18);
    EXPECT_EQ(QColor(photo.pixel(9, 9)), QColor(Qt::red));
    const QImage jpeg = decoration(model, 1);  // "AA" sorts after "A"
    // 400x200 scaled to 18 wide keeps its 2:1 shape, which gives 18x9.
    ASSERT_EQ(jpeg.size(), QSize(18, 9));
    // JPEG is lossy, so the colour is checked by thresholds rather than equality.
    EXPECT_GT(QColor(jpeg.pixel(9, 4)).blue(), 200);
    EXPECT_LT(QColor(jpeg.pixel(9, 4)).red(), 60);
    const QImage empty = icon18(QStringLiteral(":/res/icons/empty_contact.png"));
    // Bytes that do not decode fall back to the same empty-contact picture as a missing photo.
    EXPECT_TRUE(sameImage(decoration(model, 2), empty));
    EXPECT_TRUE(sameImage(decoration(model, 3), empty));
}

// addContact appends at the end instead of sorting: "a" lands in row 3 after b, c, d.
TEST_F(ContactsModel, AddContactAppendsAfterTheSortedRows) {
    QList<pim::_Contact> list{contact(QStringLiteral("c")), contact(QStringLiteral("b")), contact(QStringLiteral("d"))};
    model.setContacts(list);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    auto* node = model.addContact(contact(QStringLiteral("a")));
    ASSERT_EQ(inserted.count(), 1);
    // Arguments 1 and 2 of rowsInserted are the first and last new row, both 3.
    EXPECT_EQ(inserted[0][1].toInt(), 3);
    EXPECT_EQ(inserted[0][2].toInt(), 3);
    EXPECT_EQ(model.indexOfNode(node).row(), 3);
    // The added contact does not go into model.contacts, which still has 3 entries.
    EXPECT_EQ(model.contacts.size(), 3);
    // Reset again, then remove the first row and the next one's place.
    QList<pim::_Contact> again{contact(QStringLiteral("x")), contact(QStringLiteral("y"))};
    model.setContacts(again);
    // Removing the first root shifts "y" up to row 0.
    model.removeNode(model.roots.first());
    EXPECT_EQ(text(model, 0, 0), QStringLiteral("y"));
    // Assigning the empty list and then passing it resets the model to no rows.
    model.setContacts(list = {});
    EXPECT_EQ(model.rowCount(), 0);
}

}  // namespace
