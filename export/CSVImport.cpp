#include "CSVImport.h"

#include "AbsTextExport.h"
#include "contactname.h"
#include "core/ContactLabels.h"
#include "core/CsvRows.h"

#include <QBuffer>
#include <QHash>
#include <QStringDecoder>
#include <QTextCodec>


namespace {

using Column = CSVImport::_Column;

Column col(int kind, int subtype, const char* typeKey, const char* valueKey) {
    return Column{kind, subtype, QString::fromLatin1(typeKey), QString::fromLatin1(valueKey), 1};
}

QHash<QString, Column> buildTable() {
    using namespace pim;
    QHash<QString, Column> t;
    auto add = [&t](const char* name, const Column& c) { t.insert(QString::fromUtf8(name), c); };
    // The system's own fixed names.
    add("Prefix", col(ENTITY_NAME, 0, "", "data5"));
    add("First Name", col(ENTITY_NAME, 0, "", "data2"));
    add("Middle Name", col(ENTITY_NAME, 0, "", "data4"));
    add("Last Name", col(ENTITY_NAME, 0, "", "data3"));
    add("Suffix", col(ENTITY_NAME, 0, "", "data6"));
    add("Nickname", col(ENTITY_NICKNAME, 1, "", "data1"));
    add("Category", col(ENTITY_GROUP, 0, "", "data2"));
    add("Notes", col(ENTITY_NOTE, 0, "", "data1"));
    add("Company", col(ENTITY_ORGANIZATION, 0, "data2", "data1"));
    add("Department", col(ENTITY_ORGANIZATION, 0, "data2", "data5"));
    add("Job Title", col(ENTITY_ORGANIZATION, 0, "data2", "data4"));
    // The system's own labelled names.
    auto labelled = [&t](const char* prefix, const QMap<int, QString>& labels, int kind, const char* typeKey,
                         const char* suffix = "", const char* valueKey = "data1") {
        for (auto it = labels.cbegin(); it != labels.cend(); ++it)
            t.insert(QString::fromLatin1(prefix) + it.value() + QString::fromLatin1(suffix),
                     col(kind, it.key(), typeKey, valueKey));
    };
    labelled("Tel:", phoneTypeLabels(), ENTITY_PHONE, "data2");
    labelled("Email:", emailTypeLabels(), ENTITY_EMAIL, "data2");
    labelled("Date:", eventTypeLabels(), ENTITY_EVENT, "data2");
    labelled("IM:", imProtocolLabels(), ENTITY_IM, "data5");
    labelled("Rel:", relationTypeLabels(), ENTITY_RELATION, "data2");
    labelled("Url:", websiteTypeLabels(), ENTITY_WEBSITE, "data2");
    labelled("Addr:", addressTypeLabels(), ENTITY_ADDRESS, "data2", ":Street", "data4");
    labelled("Addr:", addressTypeLabels(), ENTITY_ADDRESS, "data2", ":City", "data7");
    labelled("Addr:", addressTypeLabels(), ENTITY_ADDRESS, "data2", ":State", "data8");
    labelled("Addr:", addressTypeLabels(), ENTITY_ADDRESS, "data2", ":Postcode", "data9");
    labelled("Addr:", addressTypeLabels(), ENTITY_ADDRESS, "data2", ":Country", "data10");
    // Outlook's names.
    add("Title", col(ENTITY_NAME, 0, "", "data5"));
    add("Web Page", col(ENTITY_WEBSITE, 1, "data2", "data1"));
    add("Birthday", col(ENTITY_EVENT, 3, "data2", "data1"));
    add("Anniversary", col(ENTITY_EVENT, 1, "data2", "data1"));
    add("E-mail Address", col(ENTITY_EMAIL, 1, "data2", "data1"));
    add("E-mail 2 Address", col(ENTITY_EMAIL, 2, "data2", "data1"));
    add("E-mail 3 Address", col(ENTITY_EMAIL, 0, "data2", "data1"));
    for (const auto& [name, code] :
         {std::pair{"Primary Phone", 12}, {"Home Phone", 1}, {"Home Phone 2", 1}, {"Mobile Phone", 2}, {"Pager", 6},
          {"Company Main Phone", 10}, {"Business Phone", 3}, {"Business Phone 2", 17}, {"Business Fax", 4},
          {"Assistant's Phone", 19}, {"Other Phone", 0}, {"Other Fax", 13}, {"Home Fax", 5}, {"Callback", 8},
          {"Car Phone", 9}, {"ISDN", 11}, {"Radio Phone", 14}, {"TTY/TDD Phone", 16}, {"Telex", 15}})
        add(name, col(ENTITY_PHONE, code, "data2", "data1"));
    for (const auto& [place, code] : {std::pair{"Home", 1}, {"Business", 2}, {"Other", 0}}) {
        const QString p = QString::fromLatin1(place);
        for (const char* street : {" Street", " Street 2", " Street 3"})
            t.insert(p + QLatin1String(street), col(ENTITY_ADDRESS, code, "data2", "data4"));
        t.insert(p + QLatin1String(" City"), col(ENTITY_ADDRESS, code, "data2", "data7"));
        t.insert(p + QLatin1String(" State"), col(ENTITY_ADDRESS, code, "data2", "data8"));
        t.insert(p + QLatin1String(" Postal Code"), col(ENTITY_ADDRESS, code, "data2", "data9"));
        t.insert(p + QLatin1String(" Country"), col(ENTITY_ADDRESS, code, "data2", "data10"));
        t.insert(p + QLatin1String(" Country/Region"), col(ENTITY_ADDRESS, code, "data2", "data10"));
    }
    add("Spouse", col(ENTITY_RELATION, 14, "data2", "data1"));
    add("Children", col(ENTITY_RELATION, 3, "data2", "data1"));
    add("Manager's Name", col(ENTITY_RELATION, 7, "data2", "data1"));
    add("Assistant's Name", col(ENTITY_RELATION, 1, "data2", "data1"));
    add("Referred By", col(ENTITY_RELATION, 11, "data2", "data1"));
    add("Categories", col(ENTITY_GROUP, 0, "", "data2"));
    // Google's names.
    add("Given Name", col(ENTITY_NAME, 0, "", "data2"));
    add("Additional Name", col(ENTITY_NAME, 0, "", "data4"));
    add("Family Name", col(ENTITY_NAME, 0, "", "data3"));
    add("Name Prefix", col(ENTITY_NAME, 0, "", "data5"));
    add("Name Suffix", col(ENTITY_NAME, 0, "", "data6"));
    add("E-mail 1 - Value", col(ENTITY_EMAIL, 1, "data2", "data1"));
    return t;
}

// Kinds whose columns fill one entity together; every other column is an
// entity of its own.
bool joinsColumns(int kind) {
    return kind == pim::ENTITY_NAME || kind == pim::ENTITY_ORGANIZATION || kind == pim::ENTITY_ADDRESS;
}

// The file as UTF-8: Windows-1252 (what Outlook writes) when it is not UTF-8.
QByteArray asUtf8(const QByteArray& bytes) {
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString decoded = utf8(bytes);
    if (!utf8.hasError())
        return bytes;
    QTextCodec* windows1252 = QTextCodec::codecForName("Windows-1252");
    return (windows1252 ? windows1252->toUnicode(bytes) : QString::fromLatin1(bytes)).toUtf8();
}

}  // namespace

CSVImport::_Column CSVImport::columnFor(const QString& name) {
    static const QHash<QString, Column> table = buildTable();
    if (const auto it = table.constFind(name); it != table.cend())
        return it.value();
    // A numbered column of the system's own export: "Tel:Mobile 2".
    int instance = 1;
    const QString base = contactColumnBase(name, &instance);
    if (instance < 2)
        return {};
    Column c = table.value(base);
    c.instance = c.kind ? instance : 1;
    return c;
}

void CSVImport::open(const QString& path) {
    read(readWholeFile(path));
}

void CSVImport::read(const QByteArray& bytes) {
    QByteArray text = asUtf8(bytes);
    QBuffer buffer(&text);
    buffer.open(QIODevice::ReadOnly);

    QStringList header;
    QList<QStringList> rows;
    bool more = utf8CSVRow(header, &buffer, true);
    while (more) {
        QStringList row;
        more = utf8CSVRow(row, &buffer, false);
        // The data's end gives one empty field; a last record without a line end has more.
        if (more || row.size() > 1 || !row.value(0).isEmpty())
            rows.append(row);
    }
    header_ = header;
    rows_ = rows;
    cursor_ = 0;
}

int CSVImport::count() { return int(rows_.size()); }

bool CSVImport::hasNext() { return cursor_ < rows_.size(); }

pim::_Contact CSVImport::next() { return contact(header_, rows_.at(cursor_++)); }

void CSVImport::close() {}

pim::_Contact CSVImport::contact(const QStringList& header, const QStringList& row) {
    QHash<QString, pim::_Entity> working;
    QList<QPair<int, QString>> order;  // kind and key, in the order the entities began
    // The cells of repeated columns, joined with " " once all are in:
    // appending to the entity's value would copy it for every column.
    QHash<std::pair<QString, QString>, QStringList> texts;  // (key, value key) -> cells
    for (qsizetype i = 0; i < header.size(); ++i) {
        const QString cell = csvUnguardFormula(row.value(i));
        const Column column = columnFor(header.at(i));
        if (cell.isEmpty() || column.kind == 0)
            continue;
        const QString key = joinsColumns(column.kind)
                                ? QStringLiteral("%1-%2-%3").arg(column.kind).arg(column.subtype).arg(column.instance)
                                : QStringLiteral("column-%1").arg(i);
        if (!working.contains(key))
            order.append({column.kind, key});
        pim::_Entity& e = working[key];
        if (!column.typeKey.isEmpty() && column.subtype != 0)
            e.data.insert(column.typeKey, column.subtype);
        texts[{key, column.valueKey}].append(cell);
    }
    for (auto it = texts.cbegin(); it != texts.cend(); ++it)
        working[it.key().first].data.insert(it.key().second, it.value().join(QLatin1Char(' ')));
    pim::_Contact c;
    for (const auto& [kind, key] : order) {
        pim::_Entity e = working.value(key);
        if (kind == pim::ENTITY_NAME) {
            e.data.insert(QStringLiteral("data1"), pim::fullName(e));
            if (c.fullName.isEmpty())
                c.fullName = pim::fullName(e);
        } else if (kind == pim::ENTITY_ADDRESS) {
            e.data.insert(QStringLiteral("data1"), pim::formatAddress(e));
        } else if (kind == pim::ENTITY_IM) {
            e.data.insert(QStringLiteral("data2"), 1);
        }
        c.entities[kind].append(e);
    }
    if (c.fullName.isEmpty())
        c.fullName = contactname::fallbackFullName(c);
    return c;
}
