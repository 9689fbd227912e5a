// The message boxes: what each wrapper shows and answers, and the real box's
// look (grabbed to a PNG that can be looked at).
#include "gui/MessageBoxes.h"

#include "BuildConfig.h"
#include "TestHelpers.h"
#include "tests/gui/MessageBoxRecorder.h"
#include "tests/gui/RealBox.h"

#include <QAbstractButton>
#include <QApplication>
#include <QTextBlock>
#include <QTextDocument>
#include <QDir>
#include <QPixmap>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace {

// One row of the wrapper table: name becomes the generated test's suffix, call runs one wrapper
// once, and icon, buttons and text are what the recorder must have seen for that single box.
struct WrapperCase {
    const char* name;
    std::function<void()> call;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
    QString text;
};

class Wrappers : public ::testing::TestWithParam<WrapperCase> {};

// The recorder is installed before the call, so the wrapper's box is captured and answered without
// showing anything. Ok is picked when offered, else Yes, so even the question returns at once. The
// size is asserted first so shown[0] is never read from an empty list.
TEST_P(Wrappers, ShowTheirIconButtonsAndText) {
    const WrapperCase& c = GetParam();
    MessageBoxRecorder boxes;
    c.call();
    ASSERT_EQ(boxes.shown.size(), 1);
    EXPECT_EQ(boxes.shown[0].icon, c.icon);
    EXPECT_EQ(boxes.shown[0].buttons, c.buttons);
    EXPECT_EQ(boxes.shown[0].text, c.text);
}

// Built from the UTF-8 build configuration; the expected error texts splice it in, so the cases
// follow whatever address the build carries.
const QString kSupport = QString::fromUtf8(buildconfig::supportAddress);

// The error rows show that showErrorBox wraps the message in a fixed sentence and turns each "\n"
// into "<br/>", so "first\nsecond" becomes "first<br/>second". The "100%1 done" row expects the
// "%1" kept as written inside the sentence. The lambda turns each row's name into the test name,
// so names must stay identifier-like.
INSTANTIATE_TEST_SUITE_P(
    Boxes, Wrappers,
    ::testing::Values(
        WrapperCase{"info", [] { showInfoBox(QStringLiteral("Saved")); }, QMessageBox::Information, QMessageBox::Ok,
                    QStringLiteral("Saved")},
        WrapperCase{"warning", [] { showWarningBox(QStringLiteral("Choose one")); }, QMessageBox::Warning,
                    QMessageBox::Ok, QStringLiteral("Choose one")},
        WrapperCase{"question", [] { askQuestion(QStringLiteral("Delete?")); }, QMessageBox::Question,
                    QMessageBox::Yes | QMessageBox::No, QStringLiteral("Delete?")},
        WrapperCase{"errorTwoLines", [] { showErrorBox(QStringLiteral("first\nsecond")); }, QMessageBox::Critical,
                    QMessageBox::Ok,
                    QStringLiteral("An Error Occurred. <br/><br/>first<br/>second<br/><br/> Or you can contact ") +
                        kSupport + QStringLiteral(" for help.")},
        WrapperCase{"errorKeepsItsOwnMarker", [] { showErrorBox(QStringLiteral("100%1 done")); },
                    QMessageBox::Critical, QMessageBox::Ok,
                    QStringLiteral("An Error Occurred. <br/><br/>100%1 done<br/><br/> Or you can contact ") + kSupport +
                        QStringLiteral(" for help.")}),
    [](const auto& i) { return std::string(i.param.name); });

// Scripted answers are taken one per box, in order: Yes gives true, while No and Cancel both give
// false.
TEST(MessageBoxes, AskQuestionIsTrueOnlyForYes) {
    MessageBoxRecorder boxes;
    boxes.answers = {QMessageBox::Yes, QMessageBox::No, QMessageBox::Cancel};
    EXPECT_TRUE(askQuestion(QStringLiteral("a")));
    EXPECT_FALSE(askQuestion(QStringLiteral("b")));
    EXPECT_FALSE(askQuestion(QStringLiteral("c")));
}

// The inner recorder's constructor saved the outer handler and its destructor reinstalls it. The
// second box therefore reaches the outer recorder only, and since the inner one took the first
// box, outer.shown holds just "outer".
TEST(MessageBoxes, RecorderRestoresThePreviousHandler) {
    MessageBoxRecorder outer;
    {
        MessageBoxRecorder inner;
        showInfoBox(QStringLiteral("inner"));
        EXPECT_EQ(inner.shown.size(), 1);
    }
    showInfoBox(QStringLiteral("outer"));
    ASSERT_EQ(outer.shown.size(), 1);
    EXPECT_EQ(outer.shown[0].text, QStringLiteral("outer"));
}

// Runs fn on the real box once it is the active modal window.
void onRealBox(std::function<void(QMessageBox*)> fn) {
    // A zero-delay timer runs only once an event loop turns, which here is the modal box's own
    // exec. qWaitFor keeps processing events while polling for up to kPatienceMs until the box is
    // the active modal widget. A failed ASSERT returns from this lambda without calling fn.
    QTimer::singleShot(0, [fn = std::move(fn)] {
        QMessageBox* box = nullptr;
        (void)QTest::qWaitFor([&] { return (box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())); },
                              testutil::kPatienceMs);
        ASSERT_NE(box, nullptr);
        fn(box);
    });
}

// No recorder is installed, so the real box appears and showMessageBox blocks until a button is
// clicked. The inspection is therefore queued first, and everything it reads is captured by
// reference and checked after the call returns.
TEST(MessageBoxes, RealBoxIsFramelessStyledTitledAndOffersTheAskedButtons) {
    QString title;
    Qt::WindowFlags flags;
    bool styled = false;
    QList<QMessageBox::StandardButton> offered;
    onRealBox([&](QMessageBox* box) {
        title = box->windowTitle();
        flags = box->windowFlags();
        styled = !box->styleSheet().isEmpty();
        for (QAbstractButton* b : box->buttons())
            offered << box->standardButton(b);
        const QPixmap shot = box->grab();
        EXPECT_FALSE(shot.isNull());
        if (const QString dir = qEnvironmentVariable("QV_GRAB_DIR"); !dir.isEmpty())  // to look at the box
            shot.save(QDir(dir).filePath(QStringLiteral("messagebox.png")));
        // Clicking No ends the box, and showMessageBox returns that button's value, which is
        // checked below.
        box->button(QMessageBox::No)->click();
    });
    const int result = showMessageBox(QMessageBox::Question, QStringLiteral("Keep <b>both</b> copies?"),
                                      QMessageBox::Cancel | QMessageBox::Ok | QMessageBox::No | QMessageBox::Yes);
    EXPECT_EQ(result, QMessageBox::No);
    EXPECT_EQ(title, QString::fromUtf8(buildconfig::productName));
    EXPECT_TRUE(flags.testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(styled);
    // Only the set of buttons is checked, not their order, since the box lays them out itself.
    EXPECT_EQ(offered.size(), 4);
    for (auto b : {QMessageBox::Yes, QMessageBox::No, QMessageBox::Ok, QMessageBox::Cancel})
        EXPECT_TRUE(offered.contains(b)) << b;
}

// errorBoxText yields the same wrapped text that showErrorBox puts in the box, so the expectation
// follows that wrapper rather than a copied literal. Escape closes the box.
TEST(MessageBoxes, RealErrorBoxShowsTheMessageInsideTheSupportSentence) {
    QString text;
    Qt::TextFormat format = Qt::PlainText;
    bool frameless = false;
    onRealBox([&](QMessageBox* box) {
        text = box->text();
        format = box->textFormat();
        frameless = box->windowFlags().testFlag(Qt::FramelessWindowHint);
        if (const QString dir = qEnvironmentVariable("QV_GRAB_DIR"); !dir.isEmpty())  // to look at the box
            box->grab().save(QDir(dir).filePath(QStringLiteral("errorbox.png")));
        QTest::keyClick(box, Qt::Key_Escape);
    });
    showErrorBox(QStringLiteral("Cannot open contacts.db\ndisk I/O error"));
    EXPECT_EQ(text, errorBoxText(QStringLiteral("Cannot open contacts.db\ndisk I/O error")));
    EXPECT_TRUE(text.contains(kSupport));
    // Either Qt guesses the text is rich or the format is set explicitly, and either way the
    // "<br/>" markers render as line breaks.
    EXPECT_TRUE(Qt::mightBeRichText(text) || format == Qt::RichText);
    EXPECT_TRUE(frameless);
}

// showNote returns at once, and the note is a non-modal child of window, which is why findChild
// finds it. The QPointer becomes null once the box is deleted after Ok; that deletion needs the
// event loop, so qWaitFor spins it.
TEST(MessageBoxes, ANoteBlocksNothingAndGoesWhenClosed) {
    QWidget window;
    window.show();
    showNote(BoxText::rich(QStringLiteral("Found a <b>phone</b>.")), &window);
    // Back at once, with nothing modal open.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    QPointer<QMessageBox> box = window.findChild<QMessageBox*>();
    ASSERT_FALSE(box.isNull());
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->windowModality(), Qt::NonModal);
    EXPECT_EQ(box->text(), QStringLiteral("Found a <b>phone</b>."));
    EXPECT_EQ(box->windowTitle(), QString::fromUtf8(buildconfig::productName));
    EXPECT_TRUE(box->windowFlags().testFlag(Qt::FramelessWindowHint));
    if (const QString dir = qEnvironmentVariable("QV_GRAB_DIR"); !dir.isEmpty())  // to look at the note
        box->grab().save(QDir(dir).filePath(QStringLiteral("note.png")));
    box->button(QMessageBox::Ok)->click();
    EXPECT_TRUE(QTest::qWaitFor([&] { return box.isNull(); }, testutil::kPatienceMs));
}

// text is plain when built from a QString and marked up when made by BoxText::rich; shown is what
// the real label displays.
struct ShownCase {
    const char* name;
    BoxText text;
    QString shown;  // lines separated by "\n"
};

class ShownAsGiven : public ::testing::TestWithParam<ShownCase> {};

// makeMessageBox builds the box without showing it, so shownText and grab work on a box that never
// blocks.
TEST_P(ShownAsGiven, RealBoxShowsTheCharactersOnTheirLines) {
    const std::unique_ptr<QMessageBox> box = makeMessageBox(QMessageBox::Critical, GetParam().text, QMessageBox::Ok);
    EXPECT_EQ(realbox::shownText(*box), GetParam().shown);
    EXPECT_FALSE(realbox::grab(*box, QStringLiteral("shown-%1.png").arg(QLatin1String(GetParam().name))).isNull());
}

// The plain rows show that <, >, & and entity-like text appear literally, and that \r\n, \r and \n
// each become exactly one line break. A rich text keeps its markup. A plain QString passed through
// arg into rich text is shown as its own characters, but its "\n" still breaks the line.
INSTANTIATE_TEST_SUITE_P(
    Boxes, ShownAsGiven,
    ::testing::Values(
        ShownCase{"deviceError", QStringLiteral("Launch iTunes -> Options <Wi-Fi> & more.\n\nError code: x=-28"),
                  QStringLiteral("Launch iTunes -> Options <Wi-Fi> & more.\n\nError code: x=-28")},
        ShownCase{"entityLikeTextWithoutTags", QStringLiteral("R&D &amp; 100%"), QStringLiteral("R&D &amp; 100%")},
        ShownCase{"everyLineBreak", QStringLiteral("a\r\nb\rc\nd"), QStringLiteral("a\nb\nc\nd")},
        ShownCase{"richKeepsItsMarkup", BoxText::rich(QStringLiteral("a<br/><b>b</b>")), QStringLiteral("a\nb")},
        ShownCase{"plainValueInRichText",
                  BoxText::rich(QStringLiteral("Files:<br>%1")).arg(QStringLiteral("<b>x</b>.txt\nz&.txt")),
                  QStringLiteral("Files:\n<b>x</b>.txt\nz&.txt")}),
    [](const auto& i) { return std::string(i.param.name); });

// A rich value passed through arg into rich text keeps its markup, so the link shows as the word
// "detail". The & in the address has to survive the trip into the href.
TEST(MessageBoxes, RichEntryShowsItsLink) {
    const QString address = QStringLiteral("https://example.test/guide?a=1&b=2");
    const BoxText note = BoxText::rich(QStringLiteral("Check %1.")).arg(
        BoxText::rich(QStringLiteral("<a href=\"%1\">%2</a>")).arg(address, QStringLiteral("detail")));
    const std::unique_ptr<QMessageBox> box = makeMessageBox(QMessageBox::Question, note, QMessageBox::Yes);
    EXPECT_EQ(realbox::shownText(*box), QStringLiteral("Check detail."));
    QTextDocument doc;
    doc.setHtml(realbox::labelHtml(*box));
    QStringList anchors;
    // Parses the label's HTML and collects each anchor fragment as text=href; exactly one is
    // expected.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isAnchor())
                anchors << it.fragment().text() + QLatin1Char('=') + it.fragment().charFormat().anchorHref();
    EXPECT_EQ(anchors, QStringList{QStringLiteral("detail=") + address});
}

// Escape on a Yes/No question answers No, so askQuestion returns false.
TEST(MessageBoxes, EscapeAnswersNo) {
    onRealBox([](QMessageBox* box) { QTest::keyClick(box, Qt::Key_Escape); });
    EXPECT_FALSE(askQuestion(QStringLiteral("Overwrite?")));
}

}  // namespace
