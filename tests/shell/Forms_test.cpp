// The static screens and small dialogs of the application.
#include "shell/AboutUsForm.h"
#include "shell/AndroidWIFIForm.h"
#include "shell/CountrySelForm.h"
#include "ui/pagebase/DataSourceSelForm.h"
#include "shell/GetStartForm.h"
#include "shell/LocalDbDescForm.h"
#include "ui/pagebase/LoadItunesBackupDlg.h"
#include "ui/pagebase/MultiSelFileDialog.h"
#include "ui/pagebase/PasscodeDlg.h"

#include "MessageBoxRecorder.h"
#include "TestHelpers.h"
#include "platform/UrlOpener.h"
#include "shell/WebLinks.h"

#include <QComboBox>
#include <QDate>
#include <QDialogButtonBox>
#include <QLabel>
#include <QListView>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

class RecordingOpener : public UrlOpener {
public:
    RecordingOpener() { setUrlOpener(this); }
    ~RecordingOpener() override { setUrlOpener(nullptr); }
    bool open(const QUrl& url) override {
        opened.append(url);
        return true;
    }
    QList<QUrl> opened;
};

TEST(StartPage, BrandWordAboveTheProductWord) {
    GetStartForm page;
    EXPECT_TRUE(page.toolbarActions().isEmpty());
    EXPECT_EQ(page.lbProduct->text(),
              QStringLiteral("<span style=\"font-size:16pt\">Quillobarte</span><br/><span style=\"font-size:22pt\">Vantorisk</span>"));
    EXPECT_EQ(page.lbVersion->text(), QStringLiteral("V 3.1.17"));
    // The brand word goes whatever its letter case in the translated name.
    EXPECT_EQ(GetStartForm::productLabelText(QStringLiteral("QUILLOBARTE Vantorisk")),
              QStringLiteral("<span style=\"font-size:16pt\">Quillobarte</span><br/><span style=\"font-size:22pt\">Vantorisk</span>"));
}

TEST(AboutBox, ProductVersionAndThisYear) {
    AboutUsForm about;
    EXPECT_EQ(about.lbProduct->text(), QStringLiteral("Quillobarte Vantorisk v3.1.17"));
    EXPECT_TRUE(about.lbCopyRight->text().contains(QString::number(QDate::currentDate().year())));
    EXPECT_TRUE(about.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_EQ(about.size(), QSize(400, 194));
}

TEST(AboutBox, WebLinkOnlyWithAConfiguredSiteAndOpensInTheBrowser) {
    {
        AboutUsForm about;
        EXPECT_TRUE(about.lbHomePage->isHidden());
    }
    setWebBase(QStringLiteral("https://www.quillobarte.invalid"));
    RecordingOpener opener;
    AboutUsForm about;
    EXPECT_FALSE(about.lbHomePage->isHidden());
    emit about.lbHomePage->linkActivated(QStringLiteral("https://www.quillobarte.invalid"));
    setWebBase(QString());
    ASSERT_EQ(opener.opened.size(), 1);
    EXPECT_EQ(opener.opened[0], QUrl(QStringLiteral("https://www.quillobarte.invalid")));
}

TEST(LocalDbPage, ShowsNameCountsAndPathLink) {
    QTemporaryDir tmp;
    const QDir dir(tmp.filePath(QStringLiteral("Family & Friends")));
    QDir().mkpath(dir.absolutePath());
    LocalDbDescForm page(dir, {1, 2, 3, 4, 5, 6, 7});
    EXPECT_TRUE(page.toolbarActions().isEmpty());
    EXPECT_EQ(page.lbDbName->text(), QStringLiteral("Family & Friends"));
    // messages, contacts, calendar events, notes, bookmarks, calls, playlists
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(page.countLabels[i]->text(), QString::number(i + 1));
    EXPECT_EQ(page.lbPath->toolTip(), dir.absolutePath());
    EXPECT_EQ(page.lbPath->text(),
              QStringLiteral("<a href=\"%1\">Family &amp; Friends</a>").arg(dir.absolutePath().toHtmlEscaped()));
    RecordingOpener opener;
    emit page.lbPath->linkActivated(dir.absolutePath());
    ASSERT_EQ(opener.opened.size(), 1);
    EXPECT_EQ(opener.opened[0], QUrl::fromLocalFile(dir.absolutePath()));
}

TEST(LocalDbPage, EmptyDatabaseShowsZeros) {
    LocalDbDescForm page(QDir(QStringLiteral("/tmp/x")), {});
    for (QLabel* l : page.countLabels)
        EXPECT_EQ(l->text(), QStringLiteral("0"));
}

TEST(SourceChooser, OneDeviceIsPreselectedAndReturnedExactly) {
    int device = 0;
    DataSourceSelForm form;
    QTimer::singleShot(0, &form, [&] {
        EXPECT_EQ(form.cbDevice->currentIndex(), 0);
        emit form.btnOK->pressed();
    });
    void* chosen = form.selectSource(QStringLiteral("Please select an iPhone:"),
                                     {{QStringLiteral(":res/icons/iphone.png"), QStringLiteral("My iPhone"), &device}});
    EXPECT_EQ(chosen, &device);
    EXPECT_EQ(form.lbSelDevice->text(), QStringLiteral("Please select an iPhone:"));
}

TEST(SourceChooser, SeveralDevicesWarnUntilOneIsPicked) {
    MessageBoxRecorder boxes;
    int a = 0, b = 0;
    DataSourceSelForm form;
    QTimer::singleShot(0, &form, [&] {
        EXPECT_EQ(form.cbDevice->currentIndex(), -1);
        emit form.btnOK->pressed();
        EXPECT_TRUE(form.isVisible());
        form.cbDevice->setCurrentIndex(1);
        emit form.btnOK->pressed();
    });
    void* chosen = form.selectSource(QStringLiteral("x"), {{QString(), QStringLiteral("A"), &a}, {QString(), QStringLiteral("B"), &b}});
    EXPECT_EQ(chosen, &b);
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].icon, QMessageBox::Warning);
    EXPECT_EQ(boxes.shown[0].text, QCoreApplication::translate("DataSourceSelForm", "IDS_PLEASE_SELECT_ONE_DATASOURCE"));
}

TEST(SourceChooser, CancelReturnsNull) {
    int a = 0;
    DataSourceSelForm form;
    QTimer::singleShot(0, &form, [&] { emit form.btnClose->pressed(); });
    EXPECT_EQ(form.selectSource(QStringLiteral("x"), {{QString(), QStringLiteral("A"), &a}}), nullptr);
}

// The frameless dialogs show no title bar, but the desktop names them by
// their titles (task bar, window list); their gradient fills their width.
struct DialogCase {
    const char* name;
    std::function<QDialog*()> make;
    QString title;
};

void PrintTo(const DialogCase& c, std::ostream* os) { *os << c.name; }

class FramelessDialog : public ::testing::TestWithParam<DialogCase> {};

TEST_P(FramelessDialog, IsNamedAndPaintedToItsRightEdge) {
    testutil::EnglishCatalogue english;
    const std::unique_ptr<QDialog> dialog(GetParam().make());
    EXPECT_EQ(dialog->windowTitle(), GetParam().title);
    dialog->show();
    const QImage shot = dialog->grab().toImage();
    if (const QString dir = qEnvironmentVariable("QV_GRAB_DIR"); !dir.isEmpty())  // to look at it
        shot.save(QDir(dir).filePath(QStringLiteral("%1.png").arg(QLatin1String(GetParam().name))));
    // Inside the one-pixel border, along the top: the right end shows the
    // gradient the left end shows, not the white under it.
    const QString left = shot.pixelColor(2, 3).name(), right = shot.pixelColor(shot.width() - 3, 3).name();
    EXPECT_NE(left, QStringLiteral("#ffffff"));
    EXPECT_EQ(right, left);
}

INSTANTIATE_TEST_SUITE_P(
    Dialogs, FramelessDialog,
    ::testing::Values(DialogCase{"About", [] { return new AboutUsForm; }, QStringLiteral("About")},
                      DialogCase{"WiFi", [] { return new AndroidWIFIForm(nullptr); },
                                 QStringLiteral("Connect Android via WiFi")},
                      DialogCase{"DeviceChooser", [] { return new DataSourceSelForm; },
                                 QStringLiteral("Please select a Device.")},
                      DialogCase{"Passcode", [] { return new PasscodeDlg(nullptr); }, QStringLiteral("Enter password")},
                      DialogCase{"BackupChooser", [] { return new LoadItunesBackupDlg; },
                                 QStringLiteral("Please select an iTunes Backup to load.")},
                      DialogCase{"CountryChooser", [] { return new CountrySelForm; },
                                 QStringLiteral("Select your country code:")}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(WiFiDialog, TheTipShowsItsLastLineBetweenTheButtonsAndTheBottomEdge) {
    testutil::EnglishCatalogue english;
    AndroidWIFIForm form(nullptr);
    EXPECT_EQ(form.size(), QSize(404, 226));
    const auto* tip = form.findChild<QLabel*>(QStringLiteral("lbTipsDownloadWifiConnection"));
    const auto* button = form.findChild<QPushButton*>(QStringLiteral("btnConnect"));
    ASSERT_TRUE(tip && button);
    EXPECT_GE(tip->height(), tip->heightForWidth(tip->width()));
    EXPECT_GT(tip->y(), button->geometry().bottom());
    EXPECT_LT(tip->geometry().bottom(), form.height());
}

TEST(MultiSelectDialog, ReturnsFilesAndFoldersTogether) {
    QTemporaryDir tmp;
    testutil::writeFile(tmp.filePath(QStringLiteral("a.txt")), "a");
    testutil::writeFile(tmp.filePath(QStringLiteral("b.txt")), "b");
    QDir(tmp.path()).mkdir(QStringLiteral("folder"));
    MultiSelFileDialog dialog;
    dialog.setDirectory(tmp.path());
    QTimer::singleShot(0, &dialog, [&] {
        auto* list = dialog.findChild<QListView*>(QStringLiteral("listView"));
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->selectionMode(), QAbstractItemView::ExtendedSelection);
        // Let the file system model list the folder before selecting in it.
        (void)QTest::qWaitFor([&] { return list->model()->rowCount(list->rootIndex()) >= 3; }, testutil::kPatienceMs);
        list->selectAll();
        auto* box = dialog.findChild<QDialogButtonBox*>(QStringLiteral("buttonBox"));
        ASSERT_NE(box, nullptr);
        emit box->accepted();
    });
    ASSERT_EQ(dialog.exec(), 1);
    QStringList names;
    for (const QString& f : dialog.selectedFiles())
        names << QFileInfo(f).fileName();
    names.sort();
    EXPECT_EQ(names, (QStringList{QStringLiteral("a.txt"), QStringLiteral("b.txt"), QStringLiteral("folder")}));
}

}  // namespace
