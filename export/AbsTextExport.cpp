#include "AbsTextExport.h"

#include "core/ContactLabels.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace {

QString label(const QMap<int, QString>& table, const pim::_Entity& e, const char* key = "data2") {
    return table.value(pim::typeCode(e.data.value(QLatin1String(key))));
}

// Base column names and values of one entity, before numbering.
void entityCells(int kind, const pim::_Entity& e, QList<QPair<QString, QString>>& out) {
    auto t = [&e](const char* key) { return e.text(QLatin1String(key)); };
    auto always = [&out](const QString& name, const QString& value) { out.append({name, value}); };
    auto ifSet = [&out](const char* name, const QString& value) {
        if (!value.isEmpty())
            out.append({QString::fromLatin1(name), value});
    };
    switch (kind) {
    case pim::ENTITY_NAME:
        ifSet("Prefix", t("data5"));
        ifSet("First Name", t("data2"));
        ifSet("Middle Name", t("data4"));
        ifSet("Last Name", t("data3"));
        ifSet("Suffix", t("data6"));
        break;
    case pim::ENTITY_PHONE:
        always(QStringLiteral("Tel:") + label(pim::phoneTypeLabels(), e), t("data1"));
        break;
    case pim::ENTITY_EMAIL:
        always(QStringLiteral("Email:") + label(pim::emailTypeLabels(), e), t("data1"));
        break;
    case pim::ENTITY_NICKNAME:
        always(QStringLiteral("Nickname"), t("data1"));
        break;
    case pim::ENTITY_EVENT:
        always(QStringLiteral("Date:") + label(pim::eventTypeLabels(), e), t("data1"));
        break;
    case pim::ENTITY_GROUP:
        always(QStringLiteral("Category"), t("data2"));
        break;
    case pim::ENTITY_IM:
        always(QStringLiteral("IM:") + label(pim::imProtocolLabels(), e, "data5"), t("data1"));
        break;
    case pim::ENTITY_NOTE:
        always(QStringLiteral("Notes"), t("data1"));
        break;
    case pim::ENTITY_ORGANIZATION:
        ifSet("Company", t("data1"));
        ifSet("Department", t("data5"));
        ifSet("Job Title", t("data4"));
        break;
    case pim::ENTITY_RELATION:
        always(QStringLiteral("Rel:") + label(pim::relationTypeLabels(), e), t("data1"));
        break;
    case pim::ENTITY_ADDRESS: {
        const QString prefix = QStringLiteral("Addr:") + label(pim::addressTypeLabels(), e);
        for (const auto& [part, key] : {std::pair{":Country", "data10"}, {":State", "data8"}, {":City", "data7"},
                                        {":Street", "data4"}, {":Postcode", "data9"}}) {
            if (!t(key).isEmpty())
                out.append({prefix + QLatin1String(part), t(key)});
        }
        break;
    }
    case pim::ENTITY_WEBSITE:
        always(QStringLiteral("Url:") + label(pim::websiteTypeLabels(), e), t("data1"));
        break;
    default:
        break;
    }
}

QString numbered(const QString& base, int instance) {
    if (instance < 2)
        return base;
    const QString number = QLatin1Char(' ') + QString::number(instance);
    if (base.startsWith(QLatin1String("Addr:"))) {
        const qsizetype lastColon = base.lastIndexOf(QLatin1Char(':'));
        return base.left(lastColon) + number + base.mid(lastColon);
    }
    return base + number;
}

}  // namespace

QString contactColumnBase(const QString& name, int* instance) {
    static const QRegularExpression address(QStringLiteral("^(Addr:.*) ([0-9]+)(:[^:]*)$"));
    static const QRegularExpression other(QStringLiteral("^(.*) ([0-9]+)$"));
    QRegularExpressionMatch m = address.match(name);
    QString base = name;
    int n = 1;
    if (m.hasMatch()) {
        base = m.captured(1) + m.captured(3);
        n = m.captured(2).toInt();
    } else if ((m = other.match(name)).hasMatch()) {
        base = m.captured(1);
        n = m.captured(2).toInt();
    }
    if (n < 2) {
        base = name;
        n = 1;
    }
    if (instance)
        *instance = n;
    return base;
}

int contactColumnRank(const QString& column) {
    const QString name = contactColumnBase(column);
    static const QHash<QString, int> fixed = {
        {QStringLiteral("Prefix"), 10},    {QStringLiteral("First Name"), 20}, {QStringLiteral("Middle Name"), 30},
        {QStringLiteral("Last Name"), 40}, {QStringLiteral("Suffix"), 50},     {QStringLiteral("Nickname"), 51},
        {QStringLiteral("Category"), 60},  {QStringLiteral("Company"), 70},    {QStringLiteral("Department"), 80},
        {QStringLiteral("Job Title"), 90},
    };
    if (const auto it = fixed.constFind(name); it != fixed.cend())
        return it.value();
    if (name.startsWith(QLatin1String("Tel:")))
        return 100;
    if (name.startsWith(QLatin1String("Email:")))
        return 200;
    if (name.startsWith(QLatin1String("Date:")))
        return 300;
    if (name.startsWith(QLatin1String("Addr:"))) {
        int rank = 401;
        for (const char* part : {":Country", ":State", ":City", ":Street", ":Postcode"}) {
            if (name.endsWith(QLatin1String(part)))
                return rank;
            ++rank;
        }
        return 1000;
    }
    if (name.startsWith(QLatin1String("IM:")))
        return 500;
    if (name.startsWith(QLatin1String("Rel:")))
        return 600;
    if (name.startsWith(QLatin1String("Url:")))
        return 700;
    if (name == QLatin1String("Notes"))
        return 800;
    return 1000;
}

bool contactColumnLessThan(const QString& a, const QString& b) { return contactColumnRank(a) < contactColumnRank(b); }

int txtColumnWidth(const QString& column) {
    const QString name = contactColumnBase(column);
    if (name.startsWith(QLatin1String("Date:")))
        return 20;
    if (name.startsWith(QLatin1String("Addr:")) && name.endsWith(QLatin1String(":Street")))
        return 50;
    if (name.startsWith(QLatin1String("Url:")))
        return 60;
    if (name == QLatin1String("Notes"))
        return 100;
    return 25;
}

AbsTextExport::AbsTextExport(const QString& path, const QList<pim::_Contact>* contacts)
    : file_(path), contacts_(contacts) {}

QList<QPair<QString, QString>> AbsTextExport::cells(const pim::_Contact& contact) {
    QList<QPair<QString, QString>> all;
    // The n-th entity of one column (or, for a name, organisation or address,
    // of one group of columns) gets the number n.
    QHash<QString, int> seen;
    for (auto it = contact.entities.cbegin(); it != contact.entities.cend(); ++it) {
        for (const pim::_Entity& e : it.value()) {
            QList<QPair<QString, QString>> own;
            entityCells(it.key(), e, own);
            if (own.isEmpty())
                continue;
            QString group = QString::number(it.key());
            if (it.key() == pim::ENTITY_ADDRESS)
                group += own.first().first.section(QLatin1Char(':'), 0, 1);
            else if (it.key() != pim::ENTITY_NAME && it.key() != pim::ENTITY_ORGANIZATION)
                group += own.first().first;
            const int instance = ++seen[group];
            for (auto& [name, value] : own)
                all.append({numbered(name, instance), value});
        }
    }
    return all;
}

void AbsTextExport::begin() {
    file_.open();
    // Columns in the order they first appear, so equal ranks keep the
    // contacts' own order of their phones, e-mails and addresses.
    QStringList names;
    QSet<QString> known;
    for (const pim::_Contact& c : *contacts_)
        for (const auto& [name, value] : cells(c))
            if (!known.contains(name)) {
                known.insert(name);
                names.append(name);
            }
    std::stable_sort(names.begin(), names.end(), contactColumnLessThan);
    columns_.clear();
    for (int i = 0; i < names.size(); ++i)
        columns_.insert(names.at(i), i);
    file_.device()->write(header(names));
}

void AbsTextExport::write(const pim::_Contact& contact) {
    QList<QString> fields(columns_.size());
    for (const auto& [name, value] : cells(contact))
        if (const auto it = columns_.constFind(name); it != columns_.cend())
            fields[it.value()] = value;
    file_.device()->write(row(fields.constData(), int(fields.size())));
}

void AbsTextExport::end() { file_.commit(); }
