/*
 * Builds the contacts that the export tests feed in and turns a contact into comparable text.
 * entity() and contact() assemble a contact from literal field lists. people() and everyKind() use
 * them for bulk data and for data covering every kind. canonical() flattens a contact into one
 * line per field, so a written contact and one read back can be compared as string lists.
 * FileSizeLimit lowers the process's file size limit for its lifetime, so that writes fail.
 */
#include "ContactFixtures.h"

#include "TestHelpers.h"

#include <QDateTime>

#include <csignal>

#include <gtest/gtest.h>

namespace contactfixture {

pim::_Entity entity(std::initializer_list<std::pair<const char*, QVariant>> fields) {
    pim::_Entity e;
    for (const auto& [key, value] : fields)
        e.data.insert(QString::fromLatin1(key), value);
    return e;
}

// Entities of one kind are appended in the order given, and that order becomes the index in
// canonical()'s lines.
pim::_Contact contact(const QString& fullName, std::initializer_list<std::pair<int, pim::_Entity>> entities) {
    pim::_Contact c;
    c.fullName = fullName;
    for (const auto& [kind, e] : entities)
        c.entities[kind].append(e);
    return c;
}

QList<pim::_Contact> people(int n, int noteLength) {
    QList<pim::_Contact> list;
    for (int i = 1; i <= n; ++i) {
        pim::_Contact c = contact(QStringLiteral("Person %1").arg(i),
                                  {{pim::ENTITY_PHONE, entity({{"data1", QStringLiteral("555-%1").arg(i)}, {"data2", 2}})}});
        if (noteLength > 0)
            c.entities[pim::ENTITY_NOTE] = {entity({{"data1", QString(noteLength, QLatin1Char('n'))}})};
        list.append(c);
    }
    return list;
}

QStringList canonical(const pim::_Contact& c) {
    QStringList lines{QStringLiteral("fullName=") + c.fullName};
    for (auto it = c.entities.cbegin(); it != c.entities.cend(); ++it) {
        for (qsizetype i = 0; i < it.value().size(); ++i) {
            const pim::_Entity& e = it.value().at(i);
            for (auto f = e.data.cbegin(); f != e.data.cend(); ++f) {
                QString value;
                // data15 is written as hex whatever its variant type. Date-times keep only the
                // date, so a time a format drops is not a difference. Ints become decimal text.
                if (f.key() == QLatin1String("data15"))
                    value = QString::fromLatin1(f.value().toByteArray().toHex());
                else if (f.value().typeId() == QMetaType::QDateTime)
                    value = f.value().toDateTime().date().toString(Qt::ISODate);
                else if (f.value().typeId() == QMetaType::Int)
                    value = QString::number(f.value().toInt());
                else
                    value = f.value().toString();
                if (!value.isEmpty())
                    lines.append(QStringLiteral("%1/%2/%3=%4").arg(it.key()).arg(i).arg(f.key(), value));
            }
        }
    }
    return lines;
}

pim::_Contact everyKind() {
    using namespace pim;
    const QByteArray jpeg = QByteArray::fromHex("ffd8ffe000104a464946") + QByteArray(80, '\x7f');
    pim::_Contact c = contact(
        QStringLiteral("Dr. Zoë Ångström-Lee Jr."),
        {{ENTITY_NAME, entity({{"data1", QStringLiteral("Dr. Zoë Ångström-Lee Jr.")},
                               {"data2", QStringLiteral("Zoë")},
                               {"data3", QStringLiteral("Ångström-Lee")},
                               {"data5", QStringLiteral("Dr.")},
                               {"data6", QStringLiteral("Jr.")}})},
         {ENTITY_PHOTO, entity({{"data15", jpeg}})},
         {ENTITY_PHONE, entity({{"data1", QStringLiteral("+1 555 0100")}, {"data2", 2}})},
         {ENTITY_PHONE, entity({{"data1", QStringLiteral("+44 20 7946 0000")}, {"data2", 3}})},
         {ENTITY_PHONE, entity({{"data1", QStringLiteral("030 1234")}, {"data2", 0}})},
         {ENTITY_PHONE, entity({{"data1", QStringLiteral("555,123")}, {"data2", 4}})},
         {ENTITY_EMAIL, entity({{"data1", QStringLiteral("zoe@example.org")}, {"data2", 2}})},
         {ENTITY_EMAIL, entity({{"data1", QStringLiteral("z@home.example")}, {"data2", 1}})},
         {ENTITY_NICKNAME, entity({{"data1", QStringLiteral("Zo; \"Z\"")}})},
         {ENTITY_EVENT, entity({{"data1", QStringLiteral("1980-05-17")}, {"data2", 3}})},
         {ENTITY_EVENT, entity({{"data1", QStringLiteral("2005-06-01")}, {"data2", 1}})},
         {ENTITY_GROUP, entity({{"data2", QStringLiteral("Friends, close")}})},
         {ENTITY_IM, entity({{"data1", QStringLiteral("zoe.im")}, {"data2", 1}, {"data5", 7}})},
         {ENTITY_NOTE, entity({{"data1", QStringLiteral("Met at the fair,\r\nsecond line; \\ end")}})},
         {ENTITY_ORGANIZATION, entity({{"data1", QStringLiteral("Acme; Söhne")},
                                       {"data4", QStringLiteral("Engineer")},
                                       {"data5", QStringLiteral("R&D")}})},
         {ENTITY_RELATION, entity({{"data1", QStringLiteral("Ola")}, {"data2", 13}})},
         {ENTITY_ADDRESS, entity({{"data2", 1},
                                  {"data4", QStringLiteral("Main St 1\nFlat 2")},
                                  {"data7", QStringLiteral("Springfield")},
                                  {"data8", QStringLiteral("IL")},
                                  {"data9", QStringLiteral("62701")},
                                  {"data10", QStringLiteral("USA")}})},
         {ENTITY_ADDRESS, entity({{"data2", 2}, {"data4", QStringLiteral("Königsallee 5")},
                                  {"data7", QStringLiteral("Düsseldorf")}})},
         {ENTITY_WEBSITE, entity({{"data1", QStringLiteral("https://example.org/zoe")}, {"data2", 2}})}});
    // data1 is filled only after the other address parts are set, so formatAddress() builds it
    // from the same fields the entity holds.
    for (pim::_Entity& a : c.entities[ENTITY_ADDRESS])
        a.data.insert(QStringLiteral("data1"), formatAddress(a));
    return c;
}

FileSizeLimit::FileSizeLimit(rlim_t bytes) {
    std::signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG instead
    // The current limits are saved first so the destructor can restore them; only the soft limit
    // is lowered, and the hard limit is kept.
    getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit limited = saved_;
    limited.rlim_cur = bytes;
    setrlimit(RLIMIT_FSIZE, &limited);
}

// Restores the saved limits; SIGXFSZ stays ignored after the scope ends.
FileSizeLimit::~FileSizeLimit() { setrlimit(RLIMIT_FSIZE, &saved_); }

}  // namespace contactfixture
