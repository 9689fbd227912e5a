#include "AboutUsForm.h"

#include "BuildConfig.h"
#include "core/FileUtils.h"
#include "shell/ShellResources.h"
#include "shell/WebLinks.h"
#include "gui/AppStyle.h"

#include <QCoreApplication>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

AboutUsForm::AboutUsForm(QWidget* parent) : QDialog(parent), movable_(this) {
    setObjectName(QStringLiteral("AboutUsForm"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    setStyleSheet(appStyleSheet());
    resize(400, 194);
    setWindowTitle(tr("关于"));

    lbTitle = new QLabel(tr("关于"), this);
    lbTitle->setObjectName(QStringLiteral("lbTitle"));
    lbTitle->setGeometry(20, 10, 121, 16);

    picApp = new QGraphicsView(this);
    picApp->setGeometry(20, 40, 64, 64);
    picApp->setStyleSheet(QStringLiteral("background:Transparent;border:0;"));
    picApp->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    picApp->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* scene = new QGraphicsScene(this);
    const QPixmap picture(shellres::productPicture());
    if (!picture.isNull())
        scene->addPixmap(picture.scaledToHeight(64, Qt::FastTransformation));
    picApp->setScene(scene);

    lbProduct = new QLabel(this);
    lbProduct->setGeometry(100, 48, 281, 31);
    lbProduct->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lbProduct->setWordWrap(true);
    lbProduct->setText(QStringLiteral("%1 v%2").arg(QCoreApplication::translate("QObject", buildconfig::productName),
                                                    QString::fromLatin1(buildconfig::version)));

    lbCopyRight = new QLabel(shellres::makerNotice(true), this);
    lbCopyRight->setGeometry(100, 80, 221, 16);

    lbHomePage = new QLabel(this);
    lbHomePage->setGeometry(20, 120, 201, 16);
    const QString site = webBase();
    lbHomePage->setText(QStringLiteral("<a href=\"%1\">%1</a>").arg(site.toHtmlEscaped()));
    // Through shellOpen, which only hands http, https and mailto addresses on.
    connect(lbHomePage, &QLabel::linkActivated, this, [](const QString& link) { shellOpen(link); });
    lbHomePage->setVisible(!site.isEmpty());

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setGeometry(160, 160, 75, 23);
    connect(btnOK, &QPushButton::pressed, this, &QDialog::accept);
}
