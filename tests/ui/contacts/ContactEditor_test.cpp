// The entity row editors, the contact editor and the edit dialog's change list.
#include "ui/contacts/AddrEntitiesEditor.h"
#include "ui/contacts/ContactEditor.h"
#include "ui/contacts/DateEntitiesEditor.h"
#include "ui/contacts/EditContactForm.h"
#include "ui/contacts/GenericEntitiesEditor.h"
#include "ui/contacts/IMEntitiesEditor.h"

#include "ContactTestSupport.h"
#include "MessageBoxRecorder.h"
#include "PromptScript.h"
#include "core/ContactLabels.h"
#include "localdb/IOSContactCombineRule.h"
#include "localdb/LocalContactsDb.h"
#include "localdb/LocalDbCombineRule.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QToolButton>

using contacttest::entity;

namespace {

const auto* const kEnv = ::testing::AddGlobalTestEnvironment(new contacttest::EnglishCatalogue);

QComboBox* combo(QWidget* editor, int row, int which = 0) {
    QList<QComboBox*> all = editor->findChildren<QComboBox*>();
    const int perRow = int(all.size()) / qMax(1, editor->findChildren<QToolButton*>().size() - 1);
    return all[row * perRow + which];
}

TEST(GenericEntitiesEditor, ReadsTypesAndLabelsBackAsTheTableSays) {
    struct Case {
        const char* name;
        int type;
        QString label;
        QString typed;  // replaces the combo's text when not null
        int wantType;
        QString wantLabel;
        QString shown;
    } cases[] = {
        {"table code", 2, "", QString(), 2, "", "Mobile"},
        {"custom label", 0, "Gym", QString(), 0, "Gym", "Gym"},
        {"label equal to a table text", 1, "Home", QString(), 1, "", "Home"},
        {"unknown code", 7, "", QString(), 0, "", "Other"},
        {"typed table text", 2, "", "Work", 3, "", "Work"},
        {"typed in other case", 2, "", "work", 0, "work", "work"},
        {"typed with blanks", 2, "", "  Work ", 3, "", "  Work "},
    };
    for (const Case& c : cases) {
        GenericEntitiesEditor editor("Phone:", "Phone Number", pim::phoneTypeLabels(), 2, nullptr);
        editor.addRow(5, "s5", c.type, c.label, " 555 ");
        if (!c.typed.isNull())
            editor.findChild<QComboBox*>()->setEditText(c.typed);
        EXPECT_EQ(editor.findChild<QComboBox*>()->currentText(), c.shown) << c.name;
        const auto list = editor.entities("data2", "data3", "data1");
        ASSERT_EQ(list.size(), 1) << c.name;
        EXPECT_EQ(list[0].data.value("data2").toInt(), c.wantType) << c.name;
        EXPECT_EQ(list[0].text("data3"), c.wantLabel) << c.name;
        EXPECT_EQ(list[0].text("data1"), "555") << c.name;
        EXPECT_EQ(list[0].id, 5) << c.name;
        EXPECT_EQ(list[0].srcId, "s5") << c.name;
    }
}

TEST(GenericEntitiesEditor, AddAndRemoveRows) {
    GenericEntitiesEditor editor("Phone:", "Phone Number", pim::phoneTypeLabels(), 2, nullptr);
    EXPECT_TRUE(editor.entities("data2", "data3", "data1").isEmpty());
    QMetaObject::invokeMethod(&editor, "add");
    auto added = editor.entities("data2", "data3", "data1");
    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(added[0].id, 0);
    EXPECT_EQ(added[0].data.value("data2").toInt(), 2);
    EXPECT_EQ(added[0].text("data1"), "");

    GenericEntitiesEditor three("Phone:", "", pim::phoneTypeLabels(), 2, nullptr);
    for (int i = 1; i <= 3; ++i)
        three.addRow(i, QString(), 2, QString(), QString::number(i));
    const QList<QToolButton*> removers = three.findChildren<QToolButton*>().mid(1);  // after the add button
    ASSERT_EQ(removers.size(), 3);
    emit removers[1]->pressed();
    const auto left = three.entities("data2", "data3", "data1");
    ASSERT_EQ(left.size(), 2);
    EXPECT_EQ(left[0].id, 1);
    EXPECT_EQ(left[1].id, 3);
}

TEST(DateEntitiesEditor, IsoDatesRoundTripAndOtherTextStaysUnlessEdited) {
    DateEntitiesEditor editor("Date:", pim::eventTypeLabels(), 3, nullptr);
    editor.addRow(entity(1, {{"data1", "1980-05-17"}, {"data2", 3}}));
    editor.addRow(entity(2, {{"data1", "--05-17"}, {"data2", 3}}));
    auto list = editor.entities("data2", "data3", "data1");
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].text("data1"), "1980-05-17T00:00:00");
    EXPECT_EQ(list[1].text("data1"), "--05-17") << "an unreadable stored date is kept";
    EXPECT_EQ(editor.findChildren<QDateTimeEdit*>()[1]->text(), "--05-17") << "and shown as stored";
    editor.findChildren<QDateTimeEdit*>()[1]->setDate(QDate(2001, 2, 3));
    EXPECT_EQ(editor.entities("data2", "data3", "data1")[1].text("data1"), "2001-02-03T00:00:00");
    QMetaObject::invokeMethod(&editor, "add");
    EXPECT_EQ(editor.entities("data2", "data3", "data1")[2].text("data1"),
              QDate::currentDate().toString(Qt::ISODate) + "T00:00:00");
}

TEST(IMEntitiesEditor, ProtocolFromTableOrCustomAndExtrasKept) {
    IMEntitiesEditor editor("IM:", 1, 0, nullptr);
    editor.addRow(entity(1, {{"data1", "a@b"}, {"data2", 1}, {"data5", 4}, {"data9", "extra"}}));
    editor.addRow(entity(2, {{"data1", "c"}, {"data2", 1}, {"data5", 0}, {"data6", "Chat7"}}));
    EXPECT_EQ(combo(&editor, 0, 1)->currentText(), "Skype");
    const auto list = editor.entities();
    EXPECT_EQ(list[0].data.value("data5").toInt(), 4);
    EXPECT_EQ(list[0].text("data9"), "extra");
    EXPECT_EQ(list[1].data.value("data5").toInt(), 0);
    EXPECT_EQ(list[1].text("data6"), "Chat7");
}

TEST(AddrEntitiesEditor, FormatsTheAddressAndKeepsTheCountryCode) {
    AddrEntitiesEditor editor("Address:", 1, nullptr);
    editor.addRow(entity(4, {{"data2", 1}, {"data4", "1 Main St"}, {"data7", "Springfield"}, {"data8", "IL"},
                             {"data9", "62701"}, {"data10", "USA"}, {"data11", "US"}}));
    editor.addRow(entity(5, {{"data9", "12345"}}));
    editor.findChild<QTextEdit*>()->setPlainText("2 Main St");
    const auto list = editor.entities();
    EXPECT_EQ(list[0].text("data1"), "2 Main St\nSpringfield, IL 62701\nUSA");
    EXPECT_EQ(list[0].text("data11"), "US") << "edited in its street, the address keeps its country code";
    EXPECT_EQ(list[1].text("data9"), "12345");
    EXPECT_FALSE(list[1].text("data1").contains("12345"));
}

TEST(ContactEditor, FieldGroupsBuildOnTheLoadedEntities) {
    ContactEditor editor;
    pim::_Contact c;
    c.entities[pim::ENTITY_NAME] = {entity(1, {{"data2", "John"}, {"data3", "Smith"}, {"data7", "Jon"}})};
    c.entities[pim::ENTITY_NICKNAME] = {entity(2, {{"data1", "Jo"}, {"data2", 3}})};
    c.entities[pim::ENTITY_ORGANIZATION] = {entity(3, {{"data1", "Acme"}, {"data2", 1}}), entity(9, {{"data1", "B"}})};
    c.entities[pim::ENTITY_NOTE] = {entity(4, {{"data1", "<b>bold</b> note"}})};
    editor.setContact(c);
    editor.nameFields.prefix->setText("  Dr ");

    struct Case {
        const char* name;
        pim::_Entity got;
        qint64 id;
        QList<std::pair<QString, QString>> values;
    } cases[] = {
        {"name", editor.nameFields.toEntity(), 1,
         {{"data5", "Dr"}, {"data2", "John"}, {"data4", ""}, {"data3", "Smith"}, {"data1", "Dr John Smith"},
          {"data7", "Jon"}}},
        {"nickname keeps its type", editor.nicknameFields.toEntity(), 2, {{"data1", "Jo"}, {"data2", "3"}}},
        {"first organization", editor.organizationFields.toEntity(), 3, {{"data1", "Acme"}, {"data2", "1"}}},
        {"note as plain text", editor.noteFields.toEntity(), 4, {{"data1", "<b>bold</b> note"}}},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(k.got.id, k.id) << k.name;
        for (const auto& [key, value] : k.values)
            EXPECT_EQ(k.got.text(key), value) << k.name << " " << key.toStdString();
    }
    editor.nameFields.prefix->clear();
    editor.nameFields.first->clear();
    EXPECT_EQ(editor.nameFields.toEntity().text("data1"), "Smith");
}

TEST(ContactEditor, ChosenPictureBecomesAJpegInside320Box) {
    QTemporaryDir dir;
    QImage small(100, 50, QImage::Format_RGB32);
    small.fill(Qt::red);
    const QString png = dir.filePath("p.png");
    ASSERT_TRUE(small.save(png, "PNG"));
    ContactEditor editor;
    PromptScript prompts;
    prompts.fileAnswers = {{png, ""}};
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 3), QPointF(3, 3), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(editor.photoFields.label, &press);
    QImage got;
    ASSERT_TRUE(got.loadFromData(editor.photoFields.picture, "JPEG"));
    EXPECT_EQ(got.size(), QSize(320, 160));
    EXPECT_EQ(editor.photoFields.label->pixmap().width(), 64);
    EXPECT_FALSE(editor.choosePhoto(dir.filePath("missing.png")));

    QMouseEvent right(QEvent::MouseButtonPress, QPointF(3, 3), QPointF(3, 3), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    const QByteArray before = editor.photoFields.picture;
    QApplication::sendEvent(editor.photoFields.label, &right);
    EXPECT_EQ(editor.photoFields.picture, before);
    EXPECT_EQ(prompts.fileRequests.size(), 1) << "a right press asks nothing";
    editor.resetPhoto(QString());
    EXPECT_TRUE(editor.photoFields.picture.isEmpty());
}

// A stored contact as the store gives it back: every kind the editor shows.
pim::_Contact storedContact() {
    pim::_Contact c(7, "c7", "John Smith");
    c.entities[pim::ENTITY_NAME] = {entity(1, {{"data1", "John Smith"}, {"data2", "John"}, {"data3", "Smith"}})};
    c.entities[pim::ENTITY_PHONE] = {entity(2, {{"data1", "555"}, {"data2", "2"}, {"data3", ""}}, "p2")};
    c.entities[pim::ENTITY_EVENT] = {entity(3, {{"data1", "--05-17"}, {"data2", "3"}})};
    c.entities[pim::ENTITY_GROUP] = {entity(4, {{"data1", "Friends"}})};
    c.entities[pim::ENTITY_ADDRESS] = {
        entity(5, {{"data1", "1 Main St\nSpringfield"}, {"data2", "1"}, {"data4", "1 Main St"},
                   {"data7", "Springfield"}, {"data11", "US"}})};
    c.entities[pim::ENTITY_NOTE] = {entity(6, {{"data1", "call"}}), entity(8, {{"data1", "second"}})};
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    image.save(&buffer, "JPEG");
    pim::_Entity photo = entity(9, {{"data15", jpeg}});
    photo.data["data4"] = pim::photoHash(photo);
    c.entities[pim::ENTITY_PHOTO] = {photo, entity(10, {{"data15", QByteArray("x")}})};
    return c;
}

using Edit = std::function<void(EditContactForm&)>;
using Actions = QList<std::tuple<int, int, qint64>>;  // kind, action, entity id

Actions changesOf(const pim::_Contact& source, const Edit& edit, const AbsContactCombineRule& rule) {
    EditContactForm form(&source, nullptr);
    if (edit)
        edit(form);
    Actions out;
    for (const ContactChange& c : form.getChanges(&rule, source))
        out.append({c.kind, c.action, c.entity.id});
    return out;
}

TEST(EditContactForm, ChangeListNamesOnlyWhatWasEdited) {
    const pim::_Contact source = storedContact();
    const int A = ContactChange::ACTION_ADDED, U = ContactChange::ACTION_UPDATED, D = ContactChange::ACTION_DELETED;
    struct Case {
        const char* name;
        Edit edit;
        Actions expected;
    } cases[] = {
        {"unchanged", {}, {}},
        {"first name", [](EditContactForm& f) { f.wdEditContact->nameFields.first->setText("Jon"); }, {{1, U, 1}}},
        {"phone type",
         [](EditContactForm& f) { f.wdEditContact->phoneEditor->findChild<QComboBox*>()->setEditText("Work"); },
         {{3, U, 2}}},
        {"phone added", [](EditContactForm& f) { QMetaObject::invokeMethod(f.wdEditContact->phoneEditor, "add"); },
         {}},  // an empty new row is dropped
        {"phone cleared",
         [](EditContactForm& f) { f.wdEditContact->phoneEditor->findChild<QLineEdit*>()->clear(); }, {{3, D, 2}}},
        {"photo removed", [](EditContactForm& f) { f.wdEditContact->resetPhoto({}); }, {{2, D, 9}}},
        {"photo replaced",
         [](EditContactForm& f) {
             f.wdEditContact->resetPhoto({});
             f.wdEditContact->photoFields.setPhoto("other");
         },
         {{2, U, 9}}},
        {"street edited", [](EditContactForm& f) { f.wdEditContact->addressEditor->findChild<QTextEdit*>()->setPlainText("2 Main St"); },
         {{12, U, 5}}},
        {"note cleared", [](EditContactForm& f) { f.wdEditContact->noteFields.note->clear(); }, {{9, D, 6}}},
        {"nickname typed", [](EditContactForm& f) { f.wdEditContact->nicknameFields.nickname->setText("Jo"); },
         {{5, A, 0}}},
    };
    LocalDbCombineRule local;
    IOSContactCombineRule ios;
    for (const Case& c : cases) {
        EXPECT_EQ(changesOf(source, c.edit, local), c.expected) << c.name;
        EXPECT_EQ(changesOf(source, c.edit, ios), c.expected) << c.name << " (iOS rule)";
    }
}

TEST(EditContactForm, StreetEditKeepsCountryCodeAndNewContactGivesOnlyItsName) {
    const pim::_Contact source = storedContact();
    EditContactForm form(&source, nullptr);
    contacttest::grab(&form, "edit-contact.png");
    form.wdEditContact->addressEditor->findChild<QTextEdit*>()->setPlainText("2 Main St");
    LocalDbCombineRule rule;
    const auto changes = form.getChanges(&rule, source);
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0].entity.text("data11"), "US");

    pim::_Contact empty;
    EditContactForm fresh(&empty, nullptr);
    fresh.wdEditContact->nameFields.first->setText("Ann");
    fresh.wdEditContact->nameFields.last->setText("Lee");
    const auto added = fresh.getChanges(&rule, empty);
    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(added[0].kind, pim::ENTITY_NAME);
    EXPECT_EQ(added[0].action, ContactChange::ACTION_ADDED);
    EXPECT_EQ(added[0].entity.text("data1"), "Ann Lee");
}

TEST(EditContactForm, ApplyRefusesBlankOrTakenNamesAndTitleIsPlain) {
    QTemporaryDir dir;
    LocalContactsDb db(dir.filePath("contacts.db"), QSharedPointer<AbsContactCombineRule>(new LocalDbCombineRule));
    pim::_Contact taken = contacttest::contact(0, "John", "Smith");
    db.insertContact(taken);
    MessageBoxRecorder boxes;
    pim::_Contact fresh;
    struct Case {
        const char* name;
        QString first, middle, last;
        int result;
        QString box;
    } cases[] = {
        {"blank", "  ", "Middle", " ", 0, "First name or Last name can't be blank."},
        {"taken in other case", "john", "", "smith", 0, "Contact john smith has already existed."},
        {"free", "Ann", "", "Lee", 1, ""},
    };
    for (const Case& c : cases) {
        boxes.shown.clear();
        EditContactForm form(&fresh, &db);
        form.wdEditContact->nameFields.first->setText(c.first);
        form.wdEditContact->nameFields.middle->setText(c.middle);
        form.wdEditContact->nameFields.last->setText(c.last);
        emit form.btnSave->pressed();
        EXPECT_EQ(form.result(), c.result) << c.name;
        EXPECT_EQ(boxes.shown.isEmpty() ? QString() : boxes.shown[0].text, c.box) << c.name;
    }
    pim::_Contact bold(1, "", "<b>x</b>");
    EditContactForm titled(&bold, nullptr);
    EXPECT_EQ(titled.lbTitle->text(), "Edit Contact <b>x</b>");
    EXPECT_EQ(titled.lbTitle->textFormat(), Qt::PlainText);
}

}  // namespace
