#include "GetStartForm.h"

#include "BuildConfig.h"
#include "shell/ShellResources.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QRegularExpression>
#include <QSpacerItem>
#include <QVBoxLayout>

GetStartForm::GetStartForm(QWidget* parent) : AbsMainForm(parent) {
    setObjectName(QStringLiteral("GetStartForm"));
    resize(919, 570);
    auto* verticalLayout_2 = new QVBoxLayout(this);
    verticalLayout_2->setSpacing(15);
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);
    verticalLayout_2->addItem(new QSpacerItem(20, 230, QSizePolicy::Minimum, QSizePolicy::Expanding));

    auto* widget_2 = new QWidget(this);
    widget_2->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    auto* horizontalLayout = new QHBoxLayout(widget_2);
    horizontalLayout->setSpacing(15);
    horizontalLayout->setContentsMargins(0, 9, 0, horizontalLayout->contentsMargins().bottom());
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));

    auto* label_2 = new QLabel(widget_2);
    label_2->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    label_2->setTextFormat(Qt::RichText);
    label_2->setText(QStringLiteral("<p><img src=\"%1\" height=\"180\"/></p>").arg(shellres::productPicture()));
    horizontalLayout->addWidget(label_2);

    auto* widget = new QWidget(widget_2);
    auto* verticalLayout = new QVBoxLayout(widget);
    lbProduct = new QLabel(widget);
    QFont productFont = lbProduct->font();
    productFont.setPointSize(8);
    productFont.setBold(false);
    productFont.setItalic(false);
    lbProduct->setFont(productFont);
    lbVersion = new QLabel(widget);
    label_5 = new QLabel(widget);
    for (QLabel* l : {lbProduct, lbVersion, label_5}) {
        l->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        l->setTextFormat(Qt::RichText);
        verticalLayout->addWidget(l);
    }
    QFont big = lbVersion->font();
    big.setPointSize(16);
    lbVersion->setFont(big);
    label_5->setFont(big);
    horizontalLayout->addWidget(widget);
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout_2->addWidget(widget_2);
    verticalLayout_2->addItem(new QSpacerItem(20, 266, QSizePolicy::Minimum, QSizePolicy::Expanding));

    lbProduct->setText(productLabelText(QCoreApplication::translate("QObject", buildconfig::productName)));
    lbVersion->setText(QStringLiteral("V ") + QString::fromLatin1(buildconfig::version));
    label_5->setText(shellres::makerNotice(false));
}

QString GetStartForm::productLabelText(const QString& productName) {
    QString rest = productName;
    rest.remove(QRegularExpression(QStringLiteral("^quillobarte "), QRegularExpression::CaseInsensitiveOption));
    return QStringLiteral("<span style=\"font-size:16pt\">Quillobarte</span><br/>") +
           QStringLiteral("<span style=\"font-size:22pt\">%1</span>").arg(rest.toHtmlEscaped());
}
