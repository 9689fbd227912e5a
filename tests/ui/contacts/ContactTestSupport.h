#pragma once
// Small builders of contacts and entities for the contacts page tests, and
// the English catalogue installed for the whole run.
#include "core/Contact.h"

#include <QCoreApplication>
#include <QDir>
#include <QWidget>
#include <QTranslator>

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

namespace contacttest {

inline pim::_Entity entity(qint64 id, std::initializer_list<std::pair<const char*, QVariant>> values,
                           const QString& srcId = QString()) {
    pim::_Entity e(id, srcId);
    for (const auto& [key, value] : values)
        e.data[QString::fromLatin1(key)] = value;
    return e;
}

inline pim::_Entity nameEntity(qint64 id, const QString& first, const QString& last) {
    pim::_Entity e = entity(id, {{"data2", first}, {"data3", last}, {"data4", ""}, {"data5", ""}, {"data6", ""}});
    e.data[QStringLiteral("data1")] = pim::fullName(e);
    return e;
}

inline pim::_Contact contact(qint64 id, const QString& first, const QString& last) {
    pim::_Contact c(id, QString(), (first + QLatin1Char(' ') + last).trimmed());
    c.entities[pim::ENTITY_NAME] = {nameEntity(id * 100 + 1, first, last)};
    return c;
}

// Saves what widget shows as a PNG in $QV_GRAB_DIR (when set), to look at.
inline void grab(QWidget* widget, const QString& name) {
    const QString folder = qEnvironmentVariable("QV_GRAB_DIR");
    if (!folder.isEmpty())
        widget->grab().save(QDir(folder).filePath(name));
}

class EnglishCatalogue : public ::testing::Environment {
public:
    void SetUp() override {
        if (translator_.load(QStringLiteral(":/en.qm")))
            QCoreApplication::installTranslator(&translator_);
    }

private:
    QTranslator translator_;
};

}  // namespace contacttest
