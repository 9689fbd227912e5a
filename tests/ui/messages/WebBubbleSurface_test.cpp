// The web engine surface, when the engine can start here: a page loads, an
// anchor is scrolled to, a clicked link arrives as linkClicked without any
// navigation, and a page too big to hand over inline loads from a file.
#include "ui/messages/WebBubbleSurface.h"

#include "ContactTestSupport.h"
#include "MsgFixture.h"
#include "TestHelpers.h"
#include "ui/messages/BubbleViewMgr.h"

#include <QSignalSpy>
#include <QTest>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineView>

#include <gtest/gtest.h>

namespace {

QVariant evaluate(QWebEnginePage* page, const QString& script) {
    QVariant result;
    bool done = false;
    page->runJavaScript(script, QWebEngineScript::ApplicationWorld, [&](const QVariant& v) {
        result = v;
        done = true;
    });
    (void)QTest::qWaitFor([&] { return done; }, testutil::kPatienceMs);
    return result;
}

// The engine's view: the surface hands it out as a plain widget.
QWebEngineView* viewOf(WebBubbleSurface& surface) { return qobject_cast<QWebEngineView*>(surface.widget()); }

double scrollY(QWebEnginePage* page) {
    return evaluate(page, QStringLiteral("window.scrollY")).toDouble();
}

TEST(WebBubbleSurface, LoadsScrollsAndReportsClicksWithoutFollowingThem) {
    QWidget window;
    window.resize(400, 300);
    WebBubbleSurface surface(&window);
    surface.widget()->resize(400, 300);
    window.show();
    QSignalSpy loads(&surface, &BubbleSurface::loadFinished);
    QSignalSpy clicks(&surface, &BubbleSurface::linkClicked);
    QString html = QStringLiteral("<html><body><a name=\"start\"></a><a id=\"l\" href=\"/next_page\">next</a>");
    for (int i = 0; i < 200; ++i)
        html += QStringLiteral("<p>line %1</p>").arg(i);
    html += QStringLiteral("<a name=\"end\"></a></body></html>");
    const QUrl base = QUrl::fromLocalFile(BubbleViewMgr::assetFolder() + QLatin1Char('/'));
    surface.setPage(html, base);
    if (!loads.wait(testutil::kPatienceMs) || !loads.first().first().toBool())
        GTEST_SKIP() << "the web engine does not start here";
    QWebEnginePage* page = viewOf(surface)->page();
    QTest::qWait(300);
    contacttest::grab(&window, "bubble-surface.png");

    // Scrolling happens in the engine's own time: wait for it.
    surface.scrollToAnchor(QStringLiteral("end"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return scrollY(page) > 0.0; }, testutil::kPatienceMs));
    const double atEnd = scrollY(page);

    // A click of the user: a mouse press and release on the link.
    surface.scrollToAnchor(QStringLiteral("start"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return scrollY(page) < atEnd; }, testutil::kPatienceMs));
    const QVariantList box = evaluate(page, QStringLiteral("(function(){var r=document.getElementById('l')"
                                                           ".getBoundingClientRect();return [r.left+r.width/2,r.top+r.height/2];})()"))
                                 .toList();
    ASSERT_EQ(box.size(), 2);
    const QPoint at(int(box[0].toDouble()), int(box[1].toDouble()));
    const QUrl before = page->url();
    QWidget* target = viewOf(surface)->focusProxy() ? viewOf(surface)->focusProxy() : viewOf(surface);
    QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_TRUE(clicks.wait(testutil::kPatienceMs));
    EXPECT_EQ(clicks.first().first().toUrl().path(), QStringLiteral("/next_page"));
    QTest::qWait(200);
    EXPECT_EQ(page->url(), before);
    EXPECT_EQ(evaluate(page, QStringLiteral("document.getElementById('l') !== null")).toBool(), true);

    // Over the inline limit: written beside the base and loaded from there.
    loads.clear();
    QString big = QStringLiteral("<html><body><p>");
    big += QString(WebBubbleSurface::kInlineLimit, QLatin1Char('x'));
    big += QStringLiteral("</p><a name=\"end\"></a></body></html>");
    surface.setPage(big, base);
    ASSERT_TRUE(loads.wait(testutil::kPatienceMs));
    EXPECT_TRUE(loads.first().first().toBool());
    EXPECT_EQ(page->url(), QUrl::fromLocalFile(BubbleViewMgr::assetFolder() + QStringLiteral("/bubble-page.html")));
}

}  // namespace

namespace {

// The bubbles of a real page as the web engine paints them (look at the PNG).
TEST(WebBubbleSurface, PaintsConversationBubbles) {
    msgfixture::Builder b;
    _MsgHandle* ann = b.handle(QStringLiteral("+15550001"));
    _MsgHandle* bob = b.handle(QStringLiteral("+15550002"));
    _MsgChat* group = b.chat(QStringLiteral("g"), {ann, bob});
    ann->_ct_name = QStringLiteral("Ann <b>Lee</b>");
    int row = 1;
    for (auto [text, fromMe, date] : {std::tuple{"Hello \xF0\x9F\x98\x80 <script>alert(1)</script>", false, 1000},
                                      std::tuple{"Hi Ann, see you at 3", true, 1030},
                                      std::tuple{"Later that day", false, 9000}}) {
        _MsgMessage* m = b.message(group, ann, date, QString::fromUtf8(text), fromMe);
        m->rowid = row++;
    }
    QWidget window;
    window.resize(420, 360);
    WebBubbleSurface surface(&window);
    surface.widget()->resize(420, 360);
    window.show();
    BubbleViewMgr view;
    view.setView(&surface);
    QSignalSpy loads(&surface, &BubbleSurface::loadFinished);
    view.showBubble(b.all());
    if (!loads.wait(testutil::kPatienceMs) || !loads.first().first().toBool())
        GTEST_SKIP() << "the web engine does not start here";
    QTest::qWait(500);
    EXPECT_EQ(evaluate(viewOf(surface)->page(), QStringLiteral("document.getElementsByTagName('script').length")).toInt(), 0);
    EXPECT_EQ(evaluate(viewOf(surface)->page(), QStringLiteral("document.getElementsByClassName('bb2').length")).toInt(), 1);
    contacttest::grab(&window, "bubble-page.png");
}

}  // namespace
