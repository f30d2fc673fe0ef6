#pragma once

#include <QPointer>

#include "printing/PrintPreView.h"

class QWidget;

// The print of one chart on one page, filling the body, with a print-date
// footer. The chart is the widget the screen shows, drawn again at the
// target's resolution (a chart view draws its figures, any other widget its
// picture); the caller keeps owning it.
class TFormPrintPreViewChart : public TFormPrintPreView
{
    Q_OBJECT
public:
    explicit TFormPrintPreViewChart(TMyRegistryIniFile *reg, QWidget *parent = nullptr);
    ~TFormPrintPreViewChart() override;

    QPointer<QWidget> Chart;

    void DrawPreview() override;
    void DrawPage(QPainter &canvas) override;
    void DrawFooter(QPainter &canvas) override;
    void PageSeteiClick() override;

protected:
    void prepareShow() override;
};

// The chart print of a page: a preview of chart, shown modally. The entry every
// page's グラフを印刷 uses; `reg` is the user's store of its page settings.
void PrintChart(QWidget *page, QWidget *chart, TMyRegistryIniFile *reg);
