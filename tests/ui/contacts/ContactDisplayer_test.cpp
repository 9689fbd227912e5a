// The contact card: header, sections and the photo's file name.
#include "ui/contacts/ContactDisplayer.h"

#include "ContactTestSupport.h"
#include "MessageBoxRecorder.h"
#include "PromptScript.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QTemporaryDir>

using contacttest::entity;

namespace {

QStringList texts(const ContactDisplayer& card) {
    QStringList out;
    for (const QLabel* l : card.contentWidget->findChildren<QLabel*>())
        if (!l->text().isEmpty())
            out << l->text();
    return out;
}

QByteArray picture(const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImage image(10, 10, QImage::Format_RGB32);
    image.fill(Qt::blue);
    image.save(&buffer, format);
    return bytes;
}

TEST(ContactDisplayer, HeaderAndSectionsInOrder) {
    pim::_Contact c(1, "", "Ann Lee");
    c.entities[pim::ENTITY_ORGANIZATION] = {entity(1, {{"data4", "Engineer"}, {"data5", "R&D"}, {"data1", "Acme"}}),
                                            entity(2, {{"data4", "Engineer"}, {"data5", "R&D"}, {"data1", "Acme"}})};
    c.entities[pim::ENTITY_NICKNAME] = {entity(3, {{"data1", "Annie"}})};
    c.entities[pim::ENTITY_PHONE] = {entity(4, {{"data1", "555"}, {"data3", "Office"}}),
                                     entity(5, {{"data1", "555"}, {"data2", 2}}),
                                     entity(6, {{"data1", "555"}, {"data2", 7}})};
    c.entities[pim::ENTITY_GROUP] = {entity(7, {{"data1", "Friends"}})};
    ContactDisplayer card;
    card.showContact(&c);
    EXPECT_EQ(texts(card), (QStringList{"Ann Lee\n\"Annie\"\nEngineer - R&D\nAcme", "Phone:", "Office:555",
                                        "Mobile:555", ":555", "Organization:", "Other:Engineer R&amp;D Acme"}));
    pim::_Contact none(2, "", "");
    card.showContact(&none);
    EXPECT_TRUE(texts(card).isEmpty()) << "only the picture and an empty name";
}

TEST(ContactDisplayer, PhotoSavedUnderTheSafeNameWithItsRealSuffix) {
    struct Case {
        const char* name;
        QString fullName;
        const char* format;
        QString file;
    } cases[] = {
        {"jpeg", "Ann Lee", "JPEG", "Ann Lee.jpg"},
        {"png keeps its suffix", "Ann Lee", "PNG", "Ann Lee.png"},
        {"path characters", "a/b:c", "JPEG", "abc.jpg"},
        {"nothing left", "..", "JPEG", "contact.jpg"},
    };
    for (const Case& k : cases) {
        pim::_Contact c(1, "", k.fullName);
        c.entities[pim::ENTITY_PHOTO] = {entity(1, {{"data15", picture(k.format)}})};
        EXPECT_EQ(ContactDisplayer::photoFileName(c), k.file) << k.name;
    }

    QTemporaryDir dir;
    pim::_Contact c(1, "", "Ann");
    c.entities[pim::ENTITY_PHOTO] = {entity(1, {{"data15", picture("PNG")}})};
    ContactDisplayer card;
    card.showContact(&c);
    PromptScript prompts;
    MessageBoxRecorder boxes;
    prompts.fileAnswers = {{dir.filePath("out.png"), ""}, {dir.filePath("no/such/dir/x.png"), ""}};
    QLabel* photo = card.contentWidget->findChildren<QLabel*>().first();
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(photo, &press);
    QFile out(dir.filePath("out.png"));
    ASSERT_TRUE(out.open(QIODevice::ReadOnly));
    EXPECT_EQ(out.readAll(), picture("PNG"));
    EXPECT_TRUE(prompts.fileRequests[0].dir.endsWith("/Ann.png"));
    QApplication::sendEvent(photo, &press);
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].icon, QMessageBox::Warning);
}

}  // namespace
