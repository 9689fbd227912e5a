#pragma once
// Lets the user pick the country of a device whose mobile country code could
// not be read. Only a confirmed choice closes it; when the country library
// could not be loaded a Cancel button (and Escape) closes it with 0.
#include <QDialog>
#include <QList>
#include <QPair>
#include <QString>

#include "gui/WinMovable.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

class CountrySelForm : public QDialog {
    Q_OBJECT
public:
    explicit CountrySelForm(QWidget* parent = nullptr);

    // The chosen three-digit code after exec() returned 1.
    QString selectedCountryCode;

    QLabel* lbTitle = nullptr;
    QLineEdit* txtKW = nullptr;
    QListWidget* ltCountries = nullptr;
    QPushButton* btnOK = nullptr;
    // Shown only when the country library failed to load.
    QPushButton* btnCancel = nullptr;

    bool loadFailed() const { return loadFailed_; }

public slots:
    void accept() override;
    // Closes only when the library failed to load: otherwise a code is needed.
    void reject() override;
    void kwinput(const QString& kw);

private:
    WinMovable movable_;
    // (code, shown text) of every country, in name order.
    QList<QPair<QString, QString>> countryEntries;
    bool loadFailed_ = false;
};
