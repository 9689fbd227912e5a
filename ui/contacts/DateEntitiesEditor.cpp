/*
 * Edits an entity's date rows. Each row has a type combo, a date editor shown as yyyy-MM-dd and a
 * remove button. entities() rebuilds each row's entity on its loaded copy. A stored date that does
 * not parse is displayed as its original text and written back unchanged until the user changes
 * the date.
 */
#include "DateEntitiesEditor.h"

#include <QComboBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QToolButton>

namespace {
// Set on a date field whose stored text did not parse, until the user edits it.
const char* const kKeepStored = "keepStoredDate";
}  // namespace

DateEntitiesEditor::DateEntitiesEditor(const QString& title, const QMap<int, QString>& labels, int defaultType,
                                       QWidget* parent)
    : EntitiesEditorBase(title, 2, parent), labels(labels), defaultType(defaultType) {}

QDateTime DateEntitiesEditor::parseDate(const QString& text) {
    // Tries a full ISO date-time first, then a bare ISO date at midnight, so "1990-05-17" becomes
    // 1990-05-17T00:00. Anything else, such as "--05-17", stays invalid.
    QDateTime t = QDateTime::fromString(text, Qt::ISODate);
    if (!t.isValid()) {
        const QDate d = QDate::fromString(text, Qt::ISODate);
        if (d.isValid())
            t = QDateTime(d, QTime(0, 0));
    }
    return t;
}

void DateEntitiesEditor::addRow(const pim::_Entity& entity) {
    // data2 gives the type code, data3 the custom label and data1 the date.
    addRow(entity, pim::typeCode(entity.data.value(QStringLiteral("data2"))), entity.text(QStringLiteral("data3")),
           parseDate(entity.text(QStringLiteral("data1"))));
}

void DateEntitiesEditor::addRow(qint64 id, const QString& srcId, int type, const QString& label,
                                const QDateTime& date) {
    addRow(pim::_Entity(id, srcId), type, label, date);
}

void DateEntitiesEditor::addRow(const pim::_Entity& source, int type, const QString& label, const QDateTime& date) {
    const int r = takeGridRows(1);
    _Row* row = appendRow(source);
    // Widgets are stored as combo, edit, remove, and entities() reads indexes 0 and 1 in that
    // order.
    QComboBox* combo = makeCombo(labels, type, label, 100);
    auto* edit = new QDateTimeEdit(this);
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    if (date.isValid()) {
        edit->setDateTime(date);
    } else if (!source.text(QStringLiteral("data1")).isEmpty()) {
        // Shown as stored (such as "--05-17"), not as a made-up date.
        edit->setSpecialValueText(source.text(QStringLiteral("data1")));
        // Qt shows the special value text only while the value equals the minimum, so the stored
        // text stays visible until the date is changed.
        edit->setDateTime(edit->minimumDateTime());
        edit->setProperty(kKeepStored, true);
        connect(edit, &QDateTimeEdit::dateTimeChanged, edit, [edit] { edit->setProperty(kKeepStored, false); });
    }
    row->removeButton = makeRemoveButton();
    grid->addWidget(combo, r, 0);
    grid->addWidget(edit, r, 1);
    grid->addWidget(row->removeButton, r, 2);
    row->widgets = {combo, edit, row->removeButton};
}

QList<pim::_Entity> DateEntitiesEditor::entities(const QString& typeKey, const QString& labelKey,
                                                 const QString& valueKey) const {
    QList<pim::_Entity> list;
    for (const _Row* row : rows) {
        pim::_Entity e = baseEntity(row);
        int code = 0;
        QString label;
        readCombo(static_cast<QComboBox*>(row->widgets[0]), code, label);
        e.data[typeKey] = code;
        e.data[labelKey] = label;
        auto* edit = static_cast<QDateTimeEdit*>(row->widgets[1]);
        // A field still holding its unparsed text leaves valueKey as it was in the loaded copy;
        // any other field writes its date with a time part.
        if (!edit->property(kKeepStored).toBool())
            e.data[valueKey] = edit->dateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
        list.append(e);
    }
    return list;
}

void DateEntitiesEditor::add() {
    // A new row has id 0, no srcId, the default type and today's date at midnight.
    addRow(0, QString(), defaultType, QString(), QDateTime(QDate::currentDate(), QTime(0, 0)));
}
