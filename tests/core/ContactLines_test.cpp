#include "core/ContactLines.h"

#include "TestHelpers.h"

#include <QDateTime>
#include <QLocale>

#include <gtest/gtest.h>

namespace {

pim::_Entity entity(std::initializer_list<std::pair<const char*, QVariant>> fields) {
    pim::_Entity e;
    for (const auto& [key, value] : fields)
        e.data.insert(QString::fromLatin1(key), value);
    return e;
}

using Formatter = QString (*)(const pim::_Entity&);

struct LineCase {
    const char* name;
    Formatter format;
    pim::_Entity entity;
    QString line;
};

class ContactLines : public ::testing::TestWithParam<LineCase> {};

TEST_P(ContactLines, FormatsOneLine) { EXPECT_EQ(GetParam().format(GetParam().entity), GetParam().line); }

INSTANTIATE_TEST_SUITE_P(
    Card, ContactLines,
    ::testing::Values(
        LineCase{"phone", pim::formatPhoneLine, entity({{"data1", "+1 555"}, {"data2", 2}}), "Mobile:+1 555"},
        LineCase{"customLabelWins", pim::formatPhoneLine, entity({{"data1", "1"}, {"data2", 2}, {"data3", "Boat"}}),
                 "Boat:1"},
        LineCase{"unknownCodeEmptyLabel", pim::formatPhoneLine, entity({{"data1", "1"}, {"data2", 7}}), ":1"},
        LineCase{"emailEscaped", pim::formatEmailLine, entity({{"data1", "<a@b>"}, {"data2", 2}}), "Work:&lt;a@b&gt;"},
        LineCase{"eventUnreadable", pim::formatEventLine, entity({{"data1", "someday"}, {"data2", 3}}), "Birthday:"},
        LineCase{"imProtocol", pim::formatImLine, entity({{"data1", "z"}, {"data2", 1}, {"data5", 4}}), "Home:z(Skype)"},
        LineCase{"imCustomProtocol", pim::formatImLine, entity({{"data1", "z"}, {"data5", 4}, {"data6", "Matrix"}}),
                 "Other:z(Matrix)"},
        LineCase{"organization", pim::formatOrganizationLine,
                 entity({{"data1", "Acme"}, {"data2", 1}, {"data4", "Boss"}, {"data5", "R&D"}}), "Work:Boss R&amp;D Acme"},
        LineCase{"organizationNoTitle", pim::formatOrganizationLine, entity({{"data1", "Acme"}}), "Other:Acme"},
        LineCase{"relation", pim::formatRelationLine, entity({{"data1", "Ola"}, {"data2", 13}}), "Sister:Ola"},
        LineCase{"address", pim::formatAddressLine,
                 entity({{"data2", 1}, {"data4", "Main <St>"}, {"data7", "Oslo"}, {"data9", "0150"}, {"data10", "NO"}}),
                 "<b>Home</b><br/>Main &lt;St&gt;<br/>Oslo, 0150<br/>NO"},
        LineCase{"website", pim::formatWebsiteLine, entity({{"data1", "http://x?a=1&b=2"}, {"data2", 2}}),
                 "Blog:http://x?a=1&amp;b=2"},
        LineCase{"note", pim::formatNoteLine, entity({{"data1", "a\r\n<b>\"c\""}}), "a<br/>&lt;b&gt;&quot;c&quot;"}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(ContactLinesEvent, ShortDateOfTextOrDateTime) {
    const QString shortDate = QLocale::system().toString(QDate(1980, 5, 17), QLocale::ShortFormat);
    EXPECT_EQ(pim::formatEventLine(entity({{"data1", "1980-05-17"}, {"data2", 3}})), "Birthday:" + shortDate);
    EXPECT_EQ(pim::formatEventLine(entity({{"data1", "1980-05-17T10:00:00"}, {"data2", 1}})), "Anniversary:" + shortDate);
    EXPECT_EQ(pim::formatEventLine(entity({{"data1", QDateTime(QDate(1980, 5, 17), QTime(0, 0))}})), "Other:" + shortDate);
}

}  // namespace
