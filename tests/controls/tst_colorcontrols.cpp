/*
 * Tests the colour widgets by driving them as a user would, through clicks, keys, enter events,
 * resizes and grabs, and then checking the colours, rectangles and dialog results they produce.
 * Colours are given as BGR integers through ColorValue::fromBgr, so the low byte holds red and the
 * third byte blue, as the first table shows. PaintWatch counts where a widget repaints, so the
 * page-control test can prove that a layout change repaints only the changed area. DialogScript
 * stands in for the help dialog, and near() lets colour checks on gradient fills pass within a
 * tolerance.
 */
#include <QtTest>
#include <QtWidgets>

#include "controls/BevelLabel.h"
#include "controls/ColorBevel.h"
#include "controls/ColorBtn.h"
#include "controls/ColorPageControl.h"
#include "controls/ColorTabControl.h"
#include "controls/ColorValue.h"
#include "controls/MyPanel.h"
#include "platform/prompt/DialogScript.h"

using namespace Qt::StringLiterals;

// What a widget paints while it is watched: the union of its paint events' regions.
class PaintWatch : public QObject
{
public:
    // The filter is installed at construction, so only paints that happen after the watch exists
    // are counted; painted starts as an empty region.
    explicit PaintWatch(QWidget *widget) { widget->installEventFilter(this); }
    // Union of every paint event's region, in the watched widget's own coordinates.
    QRegion painted;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Only paint events add to the region; the region is the part the widget was asked to
        // repaint, not its whole rectangle.
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent *>(event)->region();
        // The base filter returns false, so the event still reaches the widget and it paints as
        // usual while watched.
        return QObject::eventFilter(watched, event);
    }
};

// Colour values, the colour button, the boxed label and panel, the bevel and the
// coloured tab and page controls.
class TestColorControls : public QObject
{
    Q_OBJECT

    static bool near(const QColor &a, const QColor &b, int tolerance = 8)
    {
        // Compares each channel separately and ignores alpha; with a tolerance of 20,
        // (240,245,250) is near white while (230,255,255) is not.
        return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
            && qAbs(a.blue() - b.blue()) <= tolerance;
    }

private slots:
    void colorValues_data()
    {
        QTest::addColumn<uint>("bgr");
        QTest::addColumn<QColor>("color");
        // 0xFF0000 puts 0xFF in the third byte, which is blue, so the integer reads as blue and
        // not red.
        QTest::newRow("blue") << 0xFF0000u << QColor(0, 0, 255);
        QTest::newRow("red") << 0x0000FFu << QColor(255, 0, 0);
        QTest::newRow("down colour") << 0xBFFFBFu << QColor(0xBF, 0xFF, 0xBF);
        QTest::newRow("lilac") << 0xEBCFEBu << QColor(0xEB, 0xCF, 0xEB);
    }
    void colorValues()
    {
        QFETCH(uint, bgr);
        QFETCH(QColor, color);
        // Checks both directions, so each row is a round trip; toBgr's result is cast to uint to
        // match the column's type.
        QCOMPARE(ColorValue::fromBgr(bgr), color);
        QCOMPARE(uint(ColorValue::toBgr(color)), bgr);
    }

    void lumaDarkens()
    {
        const QColor grey(200, 200, 200);
        // Grey 200 has a lightness of 200; a step of -25 must bring it to about 174, give or take
        // one.
        const QColor darker = ColorValue::adjustLuma(grey, -25);
        QVERIFY(darker.lightness() < grey.lightness());
        QVERIFY(qAbs(grey.lightness() - darker.lightness() - 26) <= 1);
        // Black cannot go darker, so the adjustment stops at black rather than wrapping or going
        // negative.
        QCOMPARE(ColorValue::adjustLuma(QColor(Qt::black), -25), QColor(Qt::black));
    }

    void colorButtonKinds_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("modal");
        QTest::addColumn<bool>("isDefault");
        QTest::addColumn<bool>("isCancel");
        // Help and close carry mrNone, so those kinds never end a dialog through a modal result;
        // OK and yes are the default buttons, and cancel and no answer Escape.
        QTest::newRow("ok") << int(bkOK) << "OK" << int(mrOk) << true << false;
        QTest::newRow("cancel") << int(bkCancel) << "キャンセル" << int(mrCancel) << false << true;
        QTest::newRow("help") << int(bkHelp) << "ヘルプ(&H)" << int(mrNone) << false << false;
        QTest::newRow("yes") << int(bkYes) << "はい(&Y)" << int(mrYes) << true << false;
        QTest::newRow("no") << int(bkNo) << "いいえ(&N)" << int(mrNo) << false << true;
        QTest::newRow("close") << int(bkClose) << "閉じる(&C)" << int(mrNone) << false << false;
        QTest::newRow("abort") << int(bkAbort) << "中止" << int(mrAbort) << false << false;
        QTest::newRow("retry") << int(bkRetry) << "再試行(&R)" << int(mrRetry) << false << false;
        QTest::newRow("ignore") << int(bkIgnore) << "無視(&I)" << int(mrIgnore) << false << false;
        QTest::newRow("all") << int(bkAll) << "すべて(&A)" << int(mrAll) << false << false;
    }
    void colorButtonKinds()
    {
        QFETCH(int, kind);
        QFETCH(QString, caption);
        QFETCH(int, modal);
        QFETCH(bool, isDefault);
        QFETCH(bool, isCancel);
        TColorBtn b;
        b.setKind(TBitBtnKind(kind));
        QCOMPARE(b.text(), caption);
        QCOMPARE(b.modalResult(), modal);
        QCOMPARE(b.isDefault(), isDefault);
        QCOMPARE(b.cancel(), isCancel);
        // Every kind reports two glyphs.
        QCOMPARE(b.numGlyphs(), 2);
        QCOMPARE(int(b.kind()), kind);
        // Changing the result makes it a custom button again.
        b.setModalResult(99);
        // Setting any result by hand, 99 here, drops the stock kind, so kind() no longer matches
        // the caption.
        QCOMPARE(b.kind(), bkCustom);
    }

    void colorButtonClosesItsDialog()
    {
        QDialog dialog;
        auto *ok = new TColorBtn(&dialog);
        ok->setKind(bkOK);
        auto *cancel = new TColorBtn(&dialog);
        cancel->setKind(bkCancel);
        cancel->move(0, 40);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QTest::mouseClick(ok, Qt::LeftButton);
        // The click alone sets the dialog's result to mrOk, without a handler.
        QCOMPARE(dialog.result(), int(mrOk));
        // The OK click closed the dialog, so it is shown and activated again so that the Escape
        // key reaches it.
        dialog.show();
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        QTest::keyClick(&dialog, Qt::Key_Escape);
        // Escape reaches the cancel button because that kind is marked as the cancel button.
        QCOMPARE(dialog.result(), int(mrCancel));
    }

    // The owner's click handler runs before the dialog closes: it sees the
    // dialog still open, and an OK that finds the input wanting keeps it open.
    void ownersHandlerRunsBeforeTheDialogCloses()
    {
        QDialog dialog;
        auto *edit = new QLineEdit(&dialog);
        auto *ok = new TColorBtn(&dialog);
        ok->setKind(bkOK);
        ok->move(0, 40);
        QList<bool> openWhenHandled;
        QObject::connect(ok, &QAbstractButton::clicked, &dialog, [&] {
            openWhenHandled << dialog.isVisible();
            if (edit->text().isEmpty())
                ok->keepDialogOpen();
        });
        // -1 is no modal result, so any change shows that the button closed the dialog.
        dialog.setResult(-1);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // The edit is empty, so the handler calls keepDialogOpen and the result stays -1.
        QTest::mouseClick(ok, Qt::LeftButton);
        QVERIFY(dialog.isVisible());
        QCOMPARE(dialog.result(), -1);
        dialog.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        edit->setFocus();
        QTest::keyClick(ok, Qt::Key_Space);   // the keyboard's click of the focused button
        QVERIFY(dialog.isVisible());
        edit->setText(QStringLiteral("x"));
        QTest::mouseClick(ok, Qt::LeftButton);
        QVERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(mrOk));
        // Each of the three clicks, by mouse, by key and by mouse again, ran its handler while the
        // dialog was still visible.
        QCOMPARE(openWhenHandled, (QList<bool>{true, true, true}));

        // A click from code closes once the handlers have run, from the event loop.
        dialog.setResult(-1);
        dialog.show();
        // click() runs the handler at once, so the count is four right after it, but the dialog is
        // hidden only later from the event loop, which is why QTRY waits for it.
        ok->click();
        QCOMPARE(openWhenHandled.size(), 4);
        QTRY_VERIFY(!dialog.isVisible());
        QCOMPARE(dialog.result(), int(mrOk));
    }

    void helpAndCloseButtons()
    {
        QWidget w;
        auto *help = new TColorBtn(&w);
        help->setKind(bkHelp);
        auto *close = new TColorBtn(&w);
        close->setKind(bkClose);
        close->move(0, 40);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        DialogScript::start();
        // Expects one dialog of any kind and answers it with mrOk; NoHelpText() is what the help
        // button should show.
        DialogScript::push({DialogScript::Kind::Any, mrOk, QString(), NoHelpText()});
        QTest::mouseClick(help, Qt::LeftButton);
        // Failures and pending are read and the script stopped before any check, so a failing
        // QVERIFY cannot return while the script is still running.
        const QStringList failures = DialogScript::failures();
        const int pending = DialogScript::pending();
        DialogScript::stop();
        QVERIFY2(failures.isEmpty(), qPrintable(failures.join(u'\n')));
        QCOMPARE(pending, 0);
        // Help shows its dialog but leaves the window open; close hides it.
        QVERIFY(w.isVisible());
        QTest::mouseClick(close, Qt::LeftButton);
        QVERIFY(!w.isVisible());
    }

    void colorButtonToggle()
    {
        QWidget w;
        auto *b = new TColorBtn(&w);
        b->resize(80, 25);
        // 0x00FFFF is yellow and 0x0000FF red, the colours compared below.
        b->setDownColor(ColorValue::fromBgr(0x00FFFF));
        b->setDownFontColor(ColorValue::fromBgr(0x0000FF));
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));

        // A normal button never latches.
        b->SetDown(true);
        QVERIFY(!b->down());
        QTest::mouseClick(b, Qt::LeftButton);
        QVERIFY(!b->down());

        b->setButtonMode(bmToggle);
        bool downInClick = false;
        connect(b, &QAbstractButton::clicked, [&] { downInClick = b->down(); });
        QTest::mouseClick(b, Qt::LeftButton);
        QVERIFY(b->down());
        // The button is already down when the clicked handler runs, so a handler sees the new
        // state.
        QVERIFY(downInClick);
        QCOMPARE(b->currentFaceColor(), QColor(Qt::yellow));
        QCOMPARE(b->currentCaptionColor(), QColor(Qt::red));
        QTest::mouseClick(b, Qt::LeftButton);
        QVERIFY(!b->down());
        // A second click raises it, and the caption goes back from the down colour to black.
        QCOMPARE(b->currentCaptionColor(), QColor(Qt::black));
    }

    void colorButtonCaptionAlignment()
    {
        TColorBtn b;
        b.resize(100, 25);
        b.setText(QStringLiteral("保存"));
        b.setTextAlignment(taLeftJustify);
        // The caption keeps 2 pixels from each side; with a width of 100 the right edge is 100 - 2
        // - 1 = 97, since a QRect's right() is left + width - 1.
        QCOMPARE(b.captionRect().left(), 2);
        b.setTextAlignment(taRightJustify);
        QCOMPARE(b.captionRect().right(), 100 - 2 - 1);
    }

    void bevelLabelText()
    {
        TBevelLabel l(QStringLiteral("合計"));
        l.resize(100, 20);
        l.setColor(ColorValue::fromBgr(0x00FFFF));
        // The default one-pixel bevel insets 1 on every side: 100x20 becomes (1,1,98,18).
        QCOMPARE(l.textRect(), QRect(1, 1, 98, 18));
        l.setBevelStlye(TBevelLabel::bsNone);
        l.setOffsetWidth(5);
        // With no bevel the offset of 5 insets only the sides: x 5, width 100 - 10 = 90, and full
        // height.
        QCOMPARE(l.textRect(), QRect(5, 0, 90, 20));
        const QImage img = l.grab().toImage();
        // With no bevel the corners are filled with the label colour, yellow here.
        QCOMPARE(img.pixelColor(0, 0), QColor(Qt::yellow));
        QCOMPARE(img.pixelColor(99, 19), QColor(Qt::yellow));
        l.setBevelWidth(0);
        // A width of 0 is raised to 1.
        QCOMPARE(l.bevelWidth(), 1);
        l.setBevelWidth(3);
        l.setBevelStlye(TBevelLabel::bsLowered);
        // A lowered bevel of 3 with an offset of 5: left 3 + 5 = 8, top 3, width 100 - 16 = 84,
        // height 20 - 6 = 14.
        QCOMPARE(l.textRect(), QRect(8, 3, 84, 14));
    }

    void bevelLabelVerticalPlacement()
    {
        TBevelLabel l(QStringLiteral("X"));
        l.resize(60, 40);
        const int h = l.fontMetrics().height();
        l.setAlignment(Qt::AlignLeft | Qt::AlignBottom);
        // Inside the one-pixel bevel the label is 40 - 2 = 38 tall; bottom alignment puts the
        // text's top at 1 + (38 - h), so 23 for h = 16.
        QCOMPARE(l.textRect().top(), 1 + (38 - h));
        l.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        // Centring rounds up: for h = 15, (38 - 15) / 2 = 11.5 becomes 12, so the top is 13.
        QCOMPARE(l.textRect().top(), 1 + int(std::ceil((38 - h) / 2.0)));
    }

    void bevelLabelHotOnlyWhenEnabled()
    {
        TBevelLabel l(QStringLiteral("残高"));
        l.setHotTrack(true);
        // The enter event is sent straight to the label with no real mouse, which is enough to
        // turn on hot tracking.
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QCoreApplication::sendEvent(&l, &enter);
        QCOMPARE(l.currentTextColor(), ColorValue::fromBgr(0xFF0000));
        l.setEnabled(false);
        // Once disabled, the label is not drawn in the hot colour even though it was entered.
        QVERIFY(l.currentTextColor() != ColorValue::fromBgr(0xFF0000));
    }

    void panelMarginsAndColours()
    {
        TMyPanel panel;
        panel.resize(120, 80);
        panel.setColor(ColorValue::fromBgr(0x0000FF));
        panel.setInsideColor(ColorValue::fromBgr(0x00FF00));
        panel.setMarginLeft(10);
        panel.setMarginTop(10);
        auto *lay = new QVBoxLayout(&panel);
        lay->setContentsMargins(0, 0, 0, 0);
        auto *child = new QWidget(&panel);
        lay->addWidget(child);
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        // Margin plus the one-pixel raised outer bevel.
        QCOMPARE(child->geometry().topLeft(), QPoint(11, 11));
        // The inner rectangle begins after margin plus bevel on the left and top (11) and loses
        // one bevel pixel on the right and bottom: 120 - 12 = 108, 80 - 12 = 68.
        QCOMPARE(panel.innerRect(), QRect(11, 11, 108, 68));
        // The child is hidden so the grab shows the panel's own inside colour at (60,40).
        child->hide();
        const QImage img = panel.grab().toImage();
        // x = 5 lies in the 10-pixel left margin, so it shows the outer colour.
        QCOMPARE(img.pixelColor(5, 40), QColor(Qt::red));
        QCOMPARE(img.pixelColor(60, 40), QColor(Qt::green));
    }

    void panelTiles()
    {
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::white);
        picture.setPixelColor(1, 1, QColor(0x80, 0x80, 0x80));
        const QImage tinted = TMyPanel::makeTile(picture, QColor(0xFF, 0x00, 0xFF), true);
        // Tinting acts here as a per-channel multiply: white becomes the tint itself and grey 0x80
        // becomes (0x80, 0x00, 0x80).
        QCOMPARE(tinted.pixelColor(0, 0), QColor(0xFF, 0x00, 0xFF));
        QCOMPARE(tinted.pixelColor(1, 1), QColor(0x80, 0x00, 0x80));
        // Without tinting the picture's pixels are kept as they are.
        QCOMPARE(TMyPanel::makeTile(picture, Qt::red, false).pixelColor(0, 0), QColor(Qt::white));

        TMyPanel panel;
        panel.setBitmap(picture);
        // One bitmap yields both tiles; a null image clears both.
        QVERIFY(!panel.outerTile().isNull() && !panel.innerTile().isNull());
        panel.setBitmap(QImage());
        QVERIFY(panel.outerTile().isNull() && panel.innerTile().isNull());
    }

    void bevelLines_data()
    {
        QTest::addColumn<int>("shape");
        QTest::addColumn<QList<TColorBevel::Line>>("lines");
        // For a 20x10 bevel the last column is 19 and the last row 9; the top line is two
        // full-width rows, 0 and 1.
        QTest::newRow("top line") << int(TColorBevel::bsTopLine)
                                  << QList<TColorBevel::Line>{{QLine(0, 0, 19, 0), 1}, {QLine(0, 1, 19, 1), 2}};
        QTest::newRow("right line") << int(TColorBevel::bsRightLine)
                                    << QList<TColorBevel::Line>{{QLine(18, 0, 18, 9), 1}, {QLine(19, 0, 19, 9), 2}};
        // A spacer draws no lines at all.
        QTest::newRow("spacer") << int(TColorBevel::bsSpacer) << QList<TColorBevel::Line>{};
    }
    void bevelLines()
    {
        QFETCH(int, shape);
        QFETCH(QList<TColorBevel::Line>, lines);
        QCOMPARE(TColorBevel::bevelLines(TColorBevel::TBevelShape(shape), QSize(20, 10)), lines);
    }

    void bevelFills()
    {
        TColorBevel bevel;
        bevel.resize(40, 100);
        bevel.setDrawingStyle(TColorBevel::pdsGradient);
        bevel.setGradientStartColor(Qt::white);
        bevel.setGradientEndColor(Qt::black);
        QImage img = bevel.grab().toImage();
        // Rows 3 and 96 are near but not at the ends of the vertical gradient, hence the tolerance
        // of 20.
        QVERIFY(near(img.pixelColor(20, 3), Qt::white, 20));
        QVERIFY(near(img.pixelColor(20, 96), Qt::black, 20));
        // The bevel lines go over the fill.
        QCOMPARE(img.pixelColor(0, 50).rgb(), ColorValue::system(ColorValue::System::BtnShadow).rgb());

        bevel.setDrawingStyle(TColorBevel::pdsNormal);
        bevel.setShape(TColorBevel::bsSpacer);
        bevel.setColor(Qt::cyan);
        img = bevel.grab().toImage();
        // A normal spacer fills the whole rectangle, corners included, with its colour.
        QCOMPARE(img.pixelColor(0, 0), QColor(Qt::cyan));
        QCOMPARE(img.pixelColor(39, 99), QColor(Qt::cyan));
    }

    void pageControlColours()
    {
        QWidget parent;
        auto *pc = new TColorPageControl(&parent);
        pc->resize(200, 150);
        auto *a = new QWidget;
        auto *b = new QWidget;
        QPalette pal = a->palette();
        pal.setColor(QPalette::Window, Qt::yellow);
        a->setPalette(pal);
        pal.setColor(QPalette::Window, Qt::cyan);
        b->setPalette(pal);
        pc->addTab(a, QStringLiteral("支出"));
        pc->addTab(b, QStringLiteral("収入"));
        // Owner drawing is off until it is turned on.
        QVERIFY(!pc->ownerDraw());

        // Tab style: the active page's colour; the owner may change it.
        QCOMPARE(pc->sheetEdgeColorNow(), QColor(Qt::yellow));
        // The signal hands over the colour by reference and the connection is direct, so the
        // handler's red is in place before sheetEdgeColorNow returns.
        connect(pc, &TColorPageControl::sheetEdgeColor, [](QColor &c) { c = Qt::red; });
        QCOMPARE(pc->sheetEdgeColorNow(), QColor(Qt::red));
        parent.resize(200, 150);
        parent.show();
        QVERIFY(QTest::qWaitForWindowExposed(&parent));
        const QImage img = pc->grab().toImage();
        // A pixel near the bottom-left edge shows the colour the owner chose.
        QCOMPARE(img.pixelColor(2, 140), QColor(Qt::red));

        // Owner-drawn tabs ask the owner; a selected button is white.
        connect(pc, &TColorPageControl::tabColor, [b](QWidget *page, QColor &c) {
            if (page == b)
                c = Qt::magenta;
        });
        // With no colour set by the owner, a tab takes its page's window colour; the owner sets
        // only page b's.
        QCOMPARE(pc->tabColorFor(0), QColor(Qt::yellow));
        QCOMPARE(pc->tabColorFor(1), QColor(Qt::magenta));
        pc->setTabStyle(tsButtons);
        // In button style the selected tab, index 0, is white, while the owner's colour still wins
        // for the other tab.
        QCOMPARE(pc->tabColorFor(0), QColor(Qt::white));
        QCOMPARE(pc->tabColorFor(1), QColor(Qt::magenta));
        pc->setOwnerDraw(true);
        // The owner-drawn paint path is only run, with nothing checked in the image.
        pc->grab();
    }

    // A change of size deep inside a page reaches the page control once per
    // level of the page. The page control lays it out without painting itself
    // and its tabs again, and the window still learns the size the page asks;
    // a change of what the page control places itself is laid out.
    void pageControlLaysOutAPageWithoutPaintingAgain()
    {
        QWidget window;
        auto *outer = new QVBoxLayout(&window);
        auto *pc = new TColorPageControl(&window);
        auto *corner = new QLabel(QStringLiteral("右の欄"));
        pc->setCornerWidget(corner, Qt::TopRightCorner);
        outer->addWidget(pc);
        auto *page = new QWidget;
        auto *inner = new QWidget(page);
        (new QVBoxLayout(page))->addWidget(inner);
        auto *label = new QLabel(QStringLiteral("短い"), inner);
        (new QVBoxLayout(inner))->addWidget(label);
        pc->addTab(page, QStringLiteral("通帳"));
        pc->addTab(new QWidget, QStringLiteral("予算"));
        window.resize(500, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        const auto settle = [] {
            // Twelve rounds, so that layout requests posted one level at a time (label, inner
            // widget, page, page control, window) are all handled before anything is measured.
            for (int i = 0; i < 12; ++i) {
                QCoreApplication::processEvents();
                QCoreApplication::sendPostedEvents();
            }
        };
        settle();
        // The watches start after the first settle, so only paints caused by the change below are
        // counted.
        PaintWatch control(pc), bar(pc->tabBar()), text(label);

        label->setText(QStringLiteral("もっと長い見出しの文字"));
        // A minimum width of 360 forces the new size up through every level to the window.
        label->setMinimumWidth(360);
        settle();
        QVERIFY(!text.painted.isEmpty());
        // Beneath the label (drawn on what is behind it) and nothing more.
        const QRect underLabel(label->mapTo(pc, QPoint(0, 0)), label->size());
        // Everything the page control repainted lies within the label's rectangle, mapped into the
        // page control's coordinates.
        QVERIFY2(underLabel.contains(control.painted.boundingRect()),
                 qPrintable(u"%1,%2 %3x%4"_s.arg(control.painted.boundingRect().x())
                                .arg(control.painted.boundingRect().y())
                                .arg(control.painted.boundingRect().width())
                                .arg(control.painted.boundingRect().height())));
        // The tab bar is not repainted at all.
        QVERIFY(bar.painted.isEmpty());
        // The window's minimum size hint took in the 360 pixels, so the request went all the way
        // up.
        QVERIFY2(window.minimumSizeHint().width() >= 360, qPrintable(QString::number(window.minimumSizeHint().width())));

        // The corner's own size is the page control's to lay out.
        corner->setText(QStringLiteral("右の欄に置いた長い文字"));
        settle();
        // After the new text the corner label is resized to its new size hint.
        QCOMPARE(corner->size(), corner->sizeHint());
    }

    void tabControlBodyAndHover()
    {
        TColorTabControl tc;
        tc.resize(200, 120);
        tc.addTab(QStringLiteral("口座"));
        tc.addTab(QStringLiteral("予約"));
        tc.setTabColor(ColorValue::fromBgr(0xC0FFC0));
        tc.show();
        QVERIFY(QTest::qWaitForWindowExposed(&tc));
        const QImage img = tc.grab().toImage();
        const QRect body = tc.bodyRect();
        QCOMPARE(img.pixelColor(body.center()), ColorValue::fromBgr(0xC0FFC0));
        // The contents start below the tab bar's bottom edge.
        QVERIFY(tc.contentsRect().top() > tc.tabBar()->geometry().bottom());

        TColorTabBar *bar = tc.tabBar();
        QTest::mouseMove(bar, bar->tabRect(1).center());
        // Hover comes through mouse events, so QTRY waits for the bar to record it.
        QTRY_COMPARE(bar->hoveredTab(), 1);
        QCOMPARE(bar->tabTextColor(1), ColorValue::fromBgr(0xFF0000));
        QVERIFY(bar->tabTextColor(0) != ColorValue::fromBgr(0xFF0000));
        // Tab 0, the current tab after the adds, is drawn 4 pixels to the right; tab 1 is not
        // shifted.
        QCOMPARE(bar->tabOffset(0), QPoint(4, 0));
        QCOMPARE(bar->tabOffset(1), QPoint(0, 0));
    }
};


QTEST_MAIN(TestColorControls)
#include "tst_colorcontrols.moc"
