#include "CountrySelForm.h"

#include "localdb/CountryLibDb.h"
#include "gui/AppStyle.h"
#include "gui/MessageBoxes.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

CountrySelForm::CountrySelForm(QWidget* parent) : QDialog(parent), movable_(this) {
    setObjectName(QStringLiteral("CountrySelForm"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setStyleSheet(appStyleSheet());
    resize(326, 398);
    setWindowTitle(tr("IDS_SEL_YOUR_PHONE_COUNTRY"));

    auto* verticalLayout_3 = new QVBoxLayout(this);
    verticalLayout_3->setSpacing(10);
    const QMargins m = verticalLayout_3->contentsMargins();
    verticalLayout_3->setContentsMargins(m.left(), 15, m.right(), 15);
    lbTitle = new QLabel(tr("IDS_SEL_YOUR_PHONE_COUNTRY"), this);
    lbTitle->setObjectName(QStringLiteral("lbTitle"));
    verticalLayout_3->addWidget(lbTitle);

    auto* widget = new QWidget(this);
    auto* verticalLayout_2 = new QVBoxLayout(widget);
    verticalLayout_2->setSpacing(2);
    verticalLayout_2->setContentsMargins(0, 10, 0, 0);
    txtKW = new QLineEdit(widget);
    ltCountries = new QListWidget(widget);
    verticalLayout_2->addWidget(txtKW);
    verticalLayout_2->addWidget(ltCountries);
    verticalLayout_3->addWidget(widget);

    auto* widget_2 = new QWidget(this);
    auto* horizontalLayout = new QHBoxLayout(widget_2);
    horizontalLayout->setSpacing(10);
    horizontalLayout->setContentsMargins(0, 0, 0, 0);
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    btnOK = new QPushButton(QStringLiteral("OK"), widget_2);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), widget_2);
    btnCancel->hide();
    horizontalLayout->addWidget(btnOK);
    horizontalLayout->addWidget(btnCancel);
    verticalLayout_3->addWidget(widget_2);
    connect(btnOK, &QPushButton::pressed, this, &CountrySelForm::accept);
    connect(btnCancel, &QPushButton::pressed, this, &CountrySelForm::reject);
    connect(txtKW, &QLineEdit::textChanged, this, &CountrySelForm::kwinput);

    try {
        CountryLibDb lib{QString()};
        lib.open();
        Sqlite3Cursor c = lib.queryThrow(
            Sqlite3Sql(QStringLiteral("select pnum, n, substr(mmc,0,4) as mmc from countries order by n asc")));
        while (c.moveNext())
            countryEntries.append({c.getText(QStringLiteral("mmc")),
                                   QStringLiteral("%1 (+%2)").arg(c.getText(QStringLiteral("n")),
                                                                   c.getText(QStringLiteral("pnum")))});
        for (const auto& entry : countryEntries) {
            auto* item = new QListWidgetItem(entry.second, ltCountries);
            item->setData(Qt::UserRole, entry.first);
        }
        lib.close();
    } catch (const std::exception& e) {
        loadFailed_ = true;
        btnCancel->show();
        showErrorBox(QString::fromUtf8(e.what()));
    }
}

void CountrySelForm::kwinput(const QString& kw) {
    ltCountries->clear();
    for (const auto& entry : countryEntries) {
        if (!entry.second.contains(kw, Qt::CaseInsensitive))
            continue;
        auto* item = new QListWidgetItem(entry.second, ltCountries);
        item->setData(Qt::UserRole, entry.first);
    }
}

void CountrySelForm::accept() {
    QListWidgetItem* item = ltCountries->currentItem();
    if (!item) {
        showWarningBox(tr("IDS_CANT_CONTINUE_WITHOUT_SEL_ONE_COUNTRY"));
        return;
    }
    if (!askQuestion(tr("IDS_CONFIRM_SEL_COUNTRY_%1").arg(item->text())))
        return;
    selectedCountryCode = item->data(Qt::UserRole).toString();
    QDialog::accept();
}

void CountrySelForm::reject() {
    if (loadFailed_)
        QDialog::reject();
}
