#pragma once
// Rows of a type and a date: events. A stored date that is not ISO 8601
// (such as a date without a year) is kept as it was unless the user changes
// the row's date.
#include "EntitiesEditorBase.h"

#include <QDateTime>

class DateEntitiesEditor : public EntitiesEditorBase {
    Q_OBJECT
public:
    DateEntitiesEditor(const QString& title, const QMap<int, QString>& labels, int defaultType, QWidget* parent);

    void addRow(const pim::_Entity& entity);
    void addRow(qint64 id, const QString& srcId, int type, const QString& label, const QDateTime& date);
    // valueKey: the date as "yyyy-MM-ddTHH:mm:ss", or the stored text when
    // the stored date was unreadable and the date was not changed.
    QList<pim::_Entity> entities(const QString& typeKey, const QString& labelKey, const QString& valueKey) const;

    // "1980-05-17" or "1980-05-17T10:00:00" as a date and time; invalid otherwise.
    static QDateTime parseDate(const QString& text);

protected slots:
    void add() override;

private:
    void addRow(const pim::_Entity& source, int type, const QString& label, const QDateTime& date);
    QMap<int, QString> labels;
    int defaultType;
};
